// Where the window goes on the screen; pure arithmetic, without Windows.
#pragma once

// The origin on one axis that centres a window of windowExtent on a screen of screenExtent: the
// difference halved by a right shift, so an odd difference rounds down. A window larger than the
// screen goes to 0, so that its top left corner never leaves the screen.
inline int CenteredOrigin(int screenExtent, int windowExtent) {
  return screenExtent > windowExtent ? (screenExtent - windowExtent) >> 1 : 0;
}
