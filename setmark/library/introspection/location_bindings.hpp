// The methods of the type `location`: `page`, `position` and `page-numbering`, answered
// by the introspector of the previous layout pass.
#pragma once

namespace setmark {

// Binds the scope of the location type. Called once at start.
void install_location_bindings();

}  // namespace setmark
