// Numbers the requests of one kind so that only the newest one's result is applied.
#pragma once

namespace moying {

// Used on the GUI thread only: Start when a request begins, IsLatest in the same GUI-thread
// step that applies its result.
class LatestRequest {
public:
    int Start() { return ++latest_; }
    bool IsLatest(int request) const { return request == latest_; }

private:
    int latest_ = 0;
};

}  // namespace moying
