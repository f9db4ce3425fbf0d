/*
 * Names the stages of the engine's start and gives their text, with NOT_INIT for an unlisted
 * value.
 */
#pragma once

enum class RdmStatus { NOT_INIT = 0, INITING = 1, RDM_OPEN = 2, RDM_CLOSE = 3 };

inline const char* rdmStatusName(RdmStatus s) {
    switch (s) {
        case RdmStatus::NOT_INIT: return "NOT_INIT";
        case RdmStatus::INITING: return "INITING";
        case RdmStatus::RDM_OPEN: return "RDM_OPEN";
        case RdmStatus::RDM_CLOSE: return "RDM_CLOSE";
    }
    return "NOT_INIT";
}
