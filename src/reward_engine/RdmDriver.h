#pragma once

// Registers the driver snapshot member "rdm":
// {"status":"RDM_CLOSE","enabled":false,"cash":{"PayPal":0.0,"Amazon":0.0},"showAdNumber":0}.
void registerRewardEngineDriver();
