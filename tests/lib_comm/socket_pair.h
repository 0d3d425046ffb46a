#pragma once
// A connected pair of tSockets over the loopback address (IPv4 or IPv6), made through the sockets'
// own listen, connect and accept.
#include "lib_comm/sockets.h"

#include <gtest/gtest.h>

#include <memory>

struct SocketPair {
    std::unique_ptr<tSocket> listener;
    std::unique_ptr<tSocket> client;
    std::unique_ptr<tSocket> server;  // the accepted side

    explicit SocketPair(const char* loopback = "127.0.0.1") {
        listener = std::make_unique<tSocket>(loopback, 0);
        if (!listener->Bind() || !listener->Listen(4)) {
            ADD_FAILURE() << "listen failed: " << listener->GetLastErrorCode();
            return;
        }
        client = std::make_unique<tSocket>(loopback, listener->GetPort());
        if (!client->ConnectWT(5)) {
            ADD_FAILURE() << "connect failed: " << client->GetLastErrorCode();
            return;
        }
        server.reset(listener->AcceptWT(5));
        if (!server) ADD_FAILURE() << "accept failed: " << listener->GetLastErrorCode();
    }
    bool ok() const { return client && server; }
};
