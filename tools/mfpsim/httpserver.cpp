#include "tools/mfpsim/httpserver.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <sstream>
#include <thread>

namespace {

// Waits for the stall to pass, or for the simulator to stop.
void stall(int seconds, const std::atomic<bool>& stopping) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!stopping && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Ends the exchange without an answer: a content provider that fails closes the connection.
void closeWithoutAnswer(httplib::Response& res) {
    res.set_content_provider(1, "application/octet-stream",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
}

// Announces `body`'s whole length and sends its first `sendBytes` bytes at the link's pace; the
// connection is closed when fewer than the whole were sent.
void sendPaced(httplib::Response& res, std::string body, const std::string& contentType,
               std::size_t sendBytes, const LinkOptions& link, const std::atomic<bool>& stopping) {
    auto shared = std::make_shared<std::string>(std::move(body));
    auto pacer = std::make_shared<BodyPacer>(link.bytesPerSecond);
    const std::size_t end = std::min(sendBytes, shared->size());
    res.set_content_provider(shared->size(), contentType,
                             [shared, pacer, end, &stopping](size_t offset, size_t,
                                                             httplib::DataSink& sink) {
                                 return offset < end &&
                                        pacer->writeChunk(sink, shared->data() + offset,
                                                          end - offset, stopping) > 0;
                             });
}

// Sends the whole body at the link's pace without announcing its length and closes the
// connection after it.
void sendUnsized(httplib::Response& res, std::string body, const std::string& contentType,
                 const LinkOptions& link, const std::atomic<bool>& stopping) {
    auto shared = std::make_shared<std::string>(std::move(body));
    auto pacer = std::make_shared<BodyPacer>(link.bytesPerSecond);
    res.set_header("Connection", "close");
    res.set_content_provider(contentType, [shared, pacer, &stopping](size_t offset,
                                                                     httplib::DataSink& sink) {
        if (offset >= shared->size()) {
            sink.done();
            return true;
        }
        return pacer->writeChunk(sink, shared->data() + offset, shared->size() - offset,
                                 stopping) > 0;
    });
}

// Announces the whole body and sends it a few bytes at a time, `bytesPerSecond` on average, until
// it is sent, the client goes away or the simulator stops.
void sendTrickle(httplib::Response& res, std::string body, const std::string& contentType,
                 int bytesPerSecond, const std::atomic<bool>& stopping) {
    auto shared = std::make_shared<std::string>(std::move(body));
    const int perTick = std::max(1, bytesPerSecond / 10);
    res.set_content_provider(
        shared->size(), contentType,
        [shared, perTick, &stopping](size_t offset, size_t, httplib::DataSink& sink) {
            if (stopping || offset >= shared->size()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const size_t size = std::min(static_cast<size_t>(perTick), shared->size() - offset);
            return sink.write(shared->data() + offset, size);
        });
}

// Sends the body as the misbehaviour asks (whole, half, or without its length), at the link's
// pace when it has a rate.
void sendBody(httplib::Response& res, std::string body, const std::string& contentType,
              MisbehaviourKind misbehaviour, const LinkOptions& link,
              const std::atomic<bool>& stopping) {
    if (misbehaviour == MisbehaviourKind::Drop) {
        const std::size_t half = body.size() / 2;
        sendPaced(res, std::move(body), contentType, half, link, stopping);
    } else if (misbehaviour == MisbehaviourKind::Unsized) {
        sendUnsized(res, std::move(body), contentType, link, stopping);
    } else if (link.bytesPerSecond > 0 && !body.empty()) {
        const std::size_t whole = body.size();
        sendPaced(res, std::move(body), contentType, whole, link, stopping);
    } else {
        res.set_content(std::move(body), contentType);
    }
}

// The local port of a connected TCP socket, or -1 for any other descriptor.
int connectedLocalPort(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return -1;
    }
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
        return -1;
    }
    if (local.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    }
    if (local.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    }
    return -1;
}

// Shuts down every client connection accepted on the port, as a device does when it is switched
// off: the server's workers would otherwise wait out the keep-alive time of idle ones.
void shutDownConnections(int port) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != ::dirfd(fds) && connectedLocalPort(fd) == port) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    ::closedir(fds);
}

// The peer of the connection that carried the request, as the log names it.
std::string peerOf(const httplib::Request& req) {
    return req.remote_addr + ":" + std::to_string(req.remote_port);
}

}  // namespace

HttpServer::HttpServer(JobHandler& jobs, const std::atomic<bool>& stopping, LinkOptions link)
    : jobs_(jobs), stopping_(stopping), link_(link), server_(std::make_unique<httplib::Server>()) {
    server_->set_keep_alive_max_count(static_cast<std::size_t>(link_.keepAliveRequests));
    routes();
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& address, int port) {
    port_ = port == 0 ? server_->bind_to_any_port(address)
                      : (server_->bind_to_port(address, port) ? port : -1);
    return port_;
}

void HttpServer::run() {
    server_->listen_after_bind();
}

void HttpServer::stop() {
    server_->stop();
    if (port_ > 0) {
        shutDownConnections(port_);
    }
}

void HttpServer::routes() {
    server_->Post("/ScanBox.cgi", [this](const httplib::Request& req, httplib::Response& res) {
        const JobReply reply =
            jobs_.handleJob({"http", "POST", req.target, peerOf(req)}, req.body, nullptr);
        WaitLatency(link_, stopping_);
        if (reply.misbehaviour == MisbehaviourKind::Stall) {
            stall(reply.stallSeconds, stopping_);
            closeWithoutAnswer(res);
            return;
        }
        res.status = reply.httpStatus;
        if (reply.httpStatus != 200) {
            return;
        }
        sendBody(res, reply.body, "text/xml; charset=utf-8", reply.misbehaviour, link_, stopping_);
    });

    server_->Get("/loadimg.cgi", [this](const httplib::Request& req, httplib::Response& res) {
        std::map<std::string, std::string> query;
        for (const auto& [name, value] : req.params) {
            query.emplace(name, value);
        }
        const PageReply reply = jobs_.handlePageDownload(req.target, query, peerOf(req));
        WaitLatency(link_, stopping_);
        if (reply.misbehaviour == MisbehaviourKind::Stall) {
            stall(reply.stallSeconds, stopping_);
            closeWithoutAnswer(res);
            return;
        }
        res.status = reply.httpStatus;
        if (reply.httpStatus != 200) {
            return;
        }
        if (reply.misbehaviour == MisbehaviourKind::Trickle) {
            sendTrickle(res, reply.bytes, reply.contentType, reply.trickleBytesPerSecond, stopping_);
            return;
        }
        sendBody(res, reply.bytes, reply.contentType, reply.misbehaviour, link_, stopping_);
    });

    server_->Post("/admin/misbehave", [this](const httplib::Request& req, httplib::Response& res) {
        std::vector<std::string> rules;
        std::istringstream lines(req.body);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                rules.push_back(line);
            }
        }
        res.status = jobs_.misbehaviour().setRules(rules) ? 200 : 400;
    });
}
