#pragma once
// SHA-256 by OpenSSL's libcrypto, which uses the processor's hash instructions where there are
// any: the verification's hashing then costs far less than moving the bytes.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView data);
    // The 32-byte digest of everything added; empty when libcrypto failed.
    QByteArray result();

    static QByteArray of(QByteArrayView data);

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};
