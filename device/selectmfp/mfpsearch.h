#pragma once
// The network search for MFPs through the search agent the application bound, shared by the
// selection dialog and velnor-cli.

#include <QStringList>

#include <cstdint>

// Asks the search agent for the MFPs answering on the search port `port` and appends each
// one's name and dotted address to the two lists, in the order the agent reports them. Uses the
// entry point with a port when the agent has it, otherwise the one on the default port.
// `window` is handed to the agent as its owner (unused by it; null without a window). Appends
// nothing when the agent is not bound or nobody answered. Blocks for the agent's wait.
void SearchMfps(void* window, std::uint32_t port, QStringList& names, QStringList& addresses);
