#pragma once

// Registers the board's driver commands ("tap", "set_board", "queue_drops"), the "board"
// snapshot member and the "idle" until-condition. Called once at start-up.
void registerBoardDriver();
