/*
 * Wraps one OpenSSL EVP digest context kept behind the Context pointer. The constructor creates
 * and initialises it, add feeds bytes and result finalises it once. The failed flag is set by any
 * libcrypto failure and after finishing, so later adds are ignored and later results are empty.
 */
#include "verify/sha256.h"

#include <openssl/evp.h>

struct Sha256::Context {
    EVP_MD_CTX* md = nullptr;
    bool failed = false;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->md = EVP_MD_CTX_new();
    context_->failed =
        context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(context_->md);
}

void Sha256::add(QByteArrayView data) {
    // Empty views are skipped, so adding nothing never marks the hash failed.
    if (!context_->failed && !data.isEmpty() &&
        EVP_DigestUpdate(context_->md, data.data(), static_cast<size_t>(data.size())) != 1) {
        context_->failed = true;
    }
}

QByteArray Sha256::result() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (context_->failed || EVP_DigestFinal_ex(context_->md, digest, &size) != 1) {
        context_->failed = true;
        return QByteArray();
    }
    context_->failed = true;  // finished: nothing more can be added
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size));
}

QByteArray Sha256::of(QByteArrayView data) {
    Sha256 hash;
    hash.add(data);
    return hash.result();
}
