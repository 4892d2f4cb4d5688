// The foundations library: the value, function and scope core: types, strings, numbers, time, regular expressions, calculation, bytes, plug-ins.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_foundations();

}  // namespace setmark
