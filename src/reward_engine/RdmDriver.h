#pragma once

// Registers the driver command "rdm" (add_cash, add_ads, redeem), the `until` conditions
// "rdm:open", "rdm:final" and "rdm:settled", and the snapshot member "rdm":
// {"status":"RDM_CLOSE","enabled":false,"cash":{"PayPal":0.0,"Amazon":0.0},"showAdNumber":0,
//  "pending":null,"lastRedeem":null}.
void registerRewardEngineDriver();
