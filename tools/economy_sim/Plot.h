#pragma once
#include <string>

#include "Simulation.h"

// The report's picture, drawn with PLplot: per currency the balance over the days (the band
// from p10 to p90 and the p50 line), and the cash each event awarded.
namespace economy {

// "" when a plot can be written to path (an .svg or .png file in an existing folder), else why not.
std::string plotTargetProblem(const std::string& path);
// False (and *why) when the file could not be written.
bool plotReport(const Report& report, const std::string& path, std::string* why);

}  // namespace economy
