#pragma once
// The main window's own behaviour that needs no window toolkit: its caption,
// the greeting, the about text, the maximum-output-size steps and the sizing
// rules. The Qt window applies them; the tests check them directly too.
#include <string>
#include <vector>

#include "convert/settings.h"
#include "platform/memory_status.h"
#include "quorvel_version.h"

namespace quorvel {

inline constexpr const char* kMainWindowCaption = "Quorvel " QUORVEL_VERSION;

// The window's outer size: its size with the frame the window manager adds.
struct TWindowSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TWindowSize&) const = default;
};
inline constexpr TWindowSize kMainWindowStartSize{356, 289};
inline constexpr int kMainWindowStartLeft = 193;
inline constexpr int kMainWindowStartTop = 107;

// Where the log (and the about panel over it) starts: below the button row.
inline constexpr int kLogTop = 24;

// The log's (and the about panel's) size in a window whose client area is
// client: all of the client area below the button row, whatever frame the
// window manager adds around it.
TWindowSize LogSizeFor(TWindowSize client);

// The maximum output size after a press on its button: left goes up, right
// goes down, both wrapping between the smallest and the largest; no button
// leaves it as it is. Left wins when both are held.
TMaxOutputSize NextMaxSize(TMaxOutputSize size, bool leftHeld, bool rightHeld);
// The captions the size button can show, the one at start first.
std::vector<std::string> MaxSizeCaptions();

// The six greeting lines with the amounts in MB, "###,###".
std::vector<std::string> MemoryStatusLines(const TMemoryStatus& status);

// The about panel's lines.
const std::vector<std::string>& AboutLines();

}  // namespace quorvel
