// Ending one of this process's TCP connections from outside the server library, which keeps
// its sockets to itself: the socket is found by its ports.
#pragma once

namespace moying::demo {

// Dissolves the connection whose own port is localPort and whose peer's is remotePort: the peer
// gets a reset and no further byte, and whoever owns the descriptor finds it unconnected and
// closes it as usual. False when there is no such connection.
bool ResetConnection(int localPort, int remotePort);

// Lets the connection carry the answer being written and then end: its owner reads no further
// request, finds the end and closes it. False when there is no such connection.
bool EndConnectionAfterAnswer(int localPort, int remotePort);

}  // namespace moying::demo
