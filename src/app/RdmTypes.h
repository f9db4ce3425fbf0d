#pragma once

// Reward-engine types named by the app layer. The reward engine owns their definitions; the
// event bus only passes an RdmItem by reference.
struct RdmItem;
