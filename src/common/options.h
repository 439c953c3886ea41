// The value of the command-line option -e. Written only while the command
// line is parsed; read by the editor step.
#pragma once

inline bool eFlag = false;
