#pragma once

#include <functional>

// Runs `work` on a thread of its own while this thread keeps handling window events other than
// user input, so that windows on screen stay painted however long the work takes; returns when
// the work has ended. Used where a device request runs behind a waiting window.
void RunWhileWindowsPaint(const std::function<void()>& work);
