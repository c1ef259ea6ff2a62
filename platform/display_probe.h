#pragma once

// Whether a window can be shown that someone can see and answer.
//
// Qt ends the whole process (status 134) when the display it is told to use
// cannot be reached, so a program looks first and reports the lack of a
// display in its own way. The probe follows the platform Qt would pick:
//   - QT_QPA_PLATFORM set: its entries in order (separated by ';', options
//     after ':' ignored). "xcb" needs a reachable X display, "wayland..." a
//     reachable Wayland compositor; "offscreen" and "minimal" show nothing to
//     anyone, so they count as no display; any other plugin (eglfs, linuxfb,
//     vnc, ...) is taken at its word.
//   - QT_QPA_PLATFORM unset: a Wayland compositor (when WAYLAND_DISPLAY is set
//     or the session is a Wayland one) or an X display (DISPLAY).
// An X display counts when a client really connects to it (authorisation
// included) within the time limit; a Wayland one when its socket accepts.

#include <chrono>
#include <string>

namespace platform {

// The environment the probe reads; FromProcess() takes the real one.
struct DisplayEnvironment {
  std::string qpa_platform;    // QT_QPA_PLATFORM
  std::string x_display;       // DISPLAY
  std::string wayland_display; // WAYLAND_DISPLAY
  std::string runtime_dir;     // XDG_RUNTIME_DIR
  std::string session_type;    // XDG_SESSION_TYPE

  static DisplayEnvironment FromProcess();
};

// A display that has not answered within this time counts as none.
inline constexpr std::chrono::milliseconds DISPLAY_PROBE_LIMIT{2000};

bool ProbeDisplay(const DisplayEnvironment& environment,
                  std::chrono::milliseconds limit = DISPLAY_PROBE_LIMIT);

// ProbeDisplay() on this process's environment.
bool HasDisplay();

// Whether Qt can start its windows without ending the process: a display
// that ProbeDisplay() finds, or a platform that needs none ("offscreen" or
// "minimal" first in QT_QPA_PLATFORM). Programs that are nothing but their
// window use this, so that they also run offscreen (tests, screenshots);
// programs that can report without a window use HasDisplay().
bool CanOpenWindows(const DisplayEnvironment& environment,
                    std::chrono::milliseconds limit = DISPLAY_PROBE_LIMIT);
bool CanOpenWindows();

} // namespace platform
