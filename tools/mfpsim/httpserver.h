#pragma once
// The simulator's HTTP side: "/ScanBox.cgi" (jobs), "/loadimg.cgi" (page downloads) and, on the
// same port, the admin endpoint "/admin/misbehave" that replaces the misbehaviour rules (body:
// one rule a line; an empty body clears them). Admin requests are not logged, and not held up by
// the link's latency or rate.

#include <atomic>
#include <memory>
#include <string>

#include "tools/mfpsim/jobhandler.h"
#include "tools/mfpsim/linkpace.h"

namespace httplib {
class Server;
}

class HttpServer {
  public:
    HttpServer(JobHandler& jobs, const std::atomic<bool>& stopping, LinkOptions link = {});
    ~HttpServer();

    // Binds the address and port (0: an ephemeral port). Returns the bound port, or -1.
    int bind(const std::string& address, int port);
    // Serves until stop(); blocks the calling thread.
    void run();
    // Stops serving and shuts down the open client connections, idle kept-alive ones included.
    void stop();

  private:
    void routes();

    JobHandler& jobs_;
    const std::atomic<bool>& stopping_;
    LinkOptions link_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = -1;
};
