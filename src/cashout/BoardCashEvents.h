#pragma once

class GameController;
struct BoardHooks;

// The cash events the board raises, each one call of the collect flow: the free cards on the
// first two taps of an installation, the combo and merge cards at a turn end, the "Level"
// event of a cash tile that left the board, and the flying gift every 30 s. connect() plugs
// them into a board's hooks (registerCashResources does it for every board through the
// defaults).
namespace BoardCashEvents {

void checkToShowFreeCurrencyCard(GameController& board);
void checkToShowComboCardReward(GameController& board);
void checkToShowMergeCardReward(GameController& board);
// A cash tile's disappearance ended: its event 0.1 s later, only the later of two so close.
void onRdmCellLeftBoard(GameController& board, bool isPP);
// With the gate open and a rewarded video ready: a flying gift on the global canvas.
void showFlyingGift(GameController& board);
// After the free PayPal card: its one-time tutorial, then the cash-out screens.
void onFreePPCollected();

void connect(BoardHooks& hooks);

}  // namespace BoardCashEvents
