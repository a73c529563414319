#pragma once
// Kept-alive connections between exchanges: libcurl easy handles that finished an exchange
// whole, each still holding its connection to one device ("host:port"), at most kMaxIdleHandles
// for the process. A handle is out of the pool while one thread uses it, so no two transfers ever
// share one. Only a handle whose exchange succeeded comes back; any other is closed with its
// connection, so a failed, cancelled or cut transfer never leaves its connection for reuse.
// Safe to call from several threads.

#include <curl/curl.h>

#include <chrono>
#include <string>

inline constexpr size_t kMaxIdleHandles = 4;
// An idle connection older than this is closed rather than reused: a device may have forgotten it.
inline constexpr std::chrono::seconds kMaxIdleTime{30};

// An idle handle that last talked to `origin`, its options reset and its connection kept, or a new
// handle. Null when libcurl cannot make one. The caller owns it until keepHandle or
// discardHandle.
CURL* takeHandle(const std::string& origin);

// Returns a handle whose exchange with `origin` succeeded. When the pool is full, the least
// recently used idle handle is closed; after closeIdleHandles(true) every handle is closed at once.
void keepHandle(CURL* handle, const std::string& origin);

// Closes the handle and its connection. Null is ignored.
void discardHandle(CURL* handle);

// Closes every idle handle and its connection. With `forGood` (at exit or when the library is
// unloaded) handles given back afterwards are closed too.
void closeIdleHandles(bool forGood);

// How many idle handles the pool holds now.
size_t idleHandleCount();
