/*
 * Throws the message as a FatalError that owns its own copy.
 */
#include "utils/fatal.hpp"

namespace setmark {

void fatal(std::string_view message) { throw FatalError(std::string(message)); }

}  // namespace setmark
