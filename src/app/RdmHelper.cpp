#include "app/RdmHelper.h"

// reInit is defined in RdmHelperReInit.cpp.
bool RdmHelper::isRdmEnabled = false;
