#pragma once
// A private virtual X display for the render tests: Xvfb on a display number it picks itself
// (-displayfd), no TCP listener, Mesa's software GL. Started once per test process.

namespace arena::testing {

/// True when the display is up and DISPLAY points at it (starts it on the first call).
bool XvfbDisplayReady();

}  // namespace arena::testing
