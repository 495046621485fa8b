#include "app/core/codec_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <system_error>
#include <vector>

#include "app/core/encryption_tips.h"
#include "engine/core/log.h"
#include "engine/core/regular_file.h"
#include "engine/platform/application.h"
#include "engine/platform/atomic_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One cipher block is as long as the modulus, and each prime has half its bits: a 2048-bit key
// would give 256 and 128 bytes.
constexpr std::size_t kModulusBytes = CodecKey::KeyBits / 8;
constexpr std::size_t kFactorBytes = kModulusBytes / 2;
// A key file is about 1.7 kB; anything far larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// Wipes the number before freeing it, because private factors pass through this type.
struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

struct CtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BldDeleter {
    void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamDeleter {
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};

// The integers of a key text, most significant byte first.
struct KeyValues {
    // P and Q are the primes, DP and DQ are D modulo P-1 and Q-1, and InverseQ is the inverse of Q
    // modulo P. For a public key only the first two members are filled.
    Bytes modulus, exponent, p, q, dp, dq, inverseQ, d;
};

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

// Reads one Base64 element into out; on failure out keeps its value and error names the element.
// maxBytes counts leading zero bytes too, so a number padded beyond its width is refused.
bool ReadInteger(const pugi::xml_node& root, const char* name, std::size_t maxBytes, Bytes& out,
                 std::string& error) {
    const pugi::xml_node node = root.child(name);
    if (!node) {
        error = std::string("no ") + name + " element";
        return false;
    }
    auto decoded = EncryptionTips::FromBase64(node.child_value());
    if (!decoded) {
        error = std::string(name) + " is not Base64";
        return false;
    }
    if (decoded->empty() || decoded->size() > maxBytes) {
        error = std::string(name) + " has " + std::to_string(decoded->size()) + " bytes (1 to " +
                std::to_string(maxBytes) + " expected)";
        return false;
    }
    out = std::move(*decoded);
    return true;
}

// Reads the bytes as big-endian. The cast to int cannot overflow, as ReadInteger has limited the
// size; null means no memory, which the callers test.
BnPtr ToBn(const Bytes& bytes) {
    return BnPtr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// A cheap consistency test of a private key's integers; a full key check costs tens of
// milliseconds.
bool FactorsMatch(const KeyValues& values, std::string& error) {
    const BnPtr n = ToBn(values.modulus), p = ToBn(values.p), q = ToBn(values.q);
    const BnPtr product(BN_new());
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> bnCtx(BN_CTX_new(), BN_CTX_free);
    if (!n || !p || !q || !product || !bnCtx ||
        !BN_mul(product.get(), p.get(), q.get(), bnCtx.get())) {
        error = "out of memory";
        return false;
    }
    // Catches elements taken from different keys, but does not show that P and Q are prime;
    // CheckPair leaves that to OpenSSL.
    if (BN_cmp(product.get(), n.get()) != 0) {
        error = "P times Q is not the Modulus";
        return false;
    }
    return true;
}

// Without withPrivate the private elements are not even looked at, so a full private text also
// serves as a public key.
std::optional<KeyValues> ParseKeyText(std::string_view text, bool withPrivate, std::string& error) {
    pugi::xml_document document;
    // The explicit size is needed because a string_view need not end in a null character.
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = std::string("malformed XML: ") + parsed.description();
        return std::nullopt;
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "RSAKeyValue") != 0) {
        error = "root element is not RSAKeyValue";
        return std::nullopt;
    }
    KeyValues values;
    // Reading stops at the first bad element, so error describes that one. Eight bytes are ample
    // for an exponent: 65537 takes three, 01 00 01.
    if (!ReadInteger(root, "Modulus", kModulusBytes, values.modulus, error) ||
        !ReadInteger(root, "Exponent", 8, values.exponent, error)) {
        return std::nullopt;
    }
    // RoundTrips expects blocks of exactly kModulusBytes, so a shorter modulus, or one padded with
    // a zero byte, is refused here.
    if (values.modulus.size() != kModulusBytes || values.modulus.front() == 0) {
        error = "Modulus is not a " + std::to_string(CodecKey::KeyBits) + "-bit integer";
        return std::nullopt;
    }
    if (!withPrivate) return values;
    if (!ReadInteger(root, "P", kFactorBytes, values.p, error) ||
        !ReadInteger(root, "Q", kFactorBytes, values.q, error) ||
        !ReadInteger(root, "DP", kFactorBytes, values.dp, error) ||
        !ReadInteger(root, "DQ", kFactorBytes, values.dq, error) ||
        !ReadInteger(root, "InverseQ", kFactorBytes, values.inverseQ, error) ||
        !ReadInteger(root, "D", kModulusBytes, values.d, error)) {
        return std::nullopt;
    }
    // Done here rather than in CheckPair, so ImportPrivateKeyText, which skips the full check,
    // gets this test too.
    if (!FactorsMatch(values, error)) return std::nullopt;
    return values;
}

// Makes an OpenSSL key from parsed integers, which it does not check itself. Either key or error
// is set in the result.
CodecKey::Imported BuildKey(const KeyValues& values, bool withPrivate) {
    CodecKey::Imported result;
    // The builder keeps references to these numbers, so they must live until
    // OSSL_PARAM_BLD_to_param has copied them.
    const BnPtr n = ToBn(values.modulus), e = ToBn(values.exponent);
    BnPtr d, p, q, dp, dq, qinv;
    if (withPrivate) {
        d = ToBn(values.d), p = ToBn(values.p), q = ToBn(values.q);
        dp = ToBn(values.dp), dq = ToBn(values.dq), qinv = ToBn(values.inverseQ);
    }
    std::unique_ptr<OSSL_PARAM_BLD, BldDeleter> bld(OSSL_PARAM_BLD_new());
    bool pushed = bld && n && e &&
                  OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) &&
                  OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    if (pushed && withPrivate) {
        pushed = d && p && q && dp && dq && qinv &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_D, d.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    }
    std::unique_ptr<OSSL_PARAM, ParamDeleter> params(pushed ? OSSL_PARAM_BLD_to_param(bld.get())
                                                            : nullptr);
    std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) <= 0) {
        // The error queue belongs to the thread; an entry left behind could be taken for the
        // failure of a later OpenSSL call.
        ERR_clear_error();
        result.error = "OpenSSL does not accept the key's integers";
        return result;
    }
    result.key.reset(key);
    return result;
}

std::string Element(const char* name, const Bytes& bytes) {
    return std::string("<") + name + ">" + EncryptionTips::ToBase64(bytes) + "</" + name + ">";
}

// Big-endian bytes of a key parameter: at `width` bytes, left-padded with zeros, or at
// its minimal length when `width` is 0.
std::optional<Bytes> KeyParam(const EVP_PKEY* key, const char* name, int width) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) <= 0) return std::nullopt;
    // OpenSSL allocated the number because raw was null, so it is ours to free.
    const BnPtr bn(raw);
    const int size = width > 0 ? width : BN_num_bytes(bn.get());
    Bytes bytes(static_cast<std::size_t>(size));
    // Fails when the number is wider than size. A 127-byte InverseQ at width 128 comes out with
    // one leading zero byte.
    if (BN_bn2binpad(bn.get(), bytes.data(), size) != size) return std::nullopt;
    return bytes;
}

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A key file others may read is made private (0600) again, with one line saying so.
void Tighten(const engine::RegularFile& in, const std::filesystem::path& file) {
    const mode_t mode = in.info().st_mode & 07777;
    if ((mode & 077) == 0) return;
    // Only the rights of group and others go: 0644 becomes 0600, 0750 becomes 0700.
    const mode_t tight = mode & 0700;
    // Works on the open descriptor, so it changes the file that was opened, even if the path has
    // since come to name another.
    if (::fchmod(in.fd(), tight) == 0)
        engine::LogWarning("CodecKey: " + file.string() + " was open to other users (mode " +
                           Octal(mode) + "); made it " + Octal(tight));
    else
        engine::LogWarning("CodecKey: " + file.string() + " is open to other users (mode " +
                           Octal(mode) + ") and cannot be made private: " + ErrnoText(errno));
}

enum class FileState {
    Ok,        // the text is in `text`
    Missing,   // nothing at the path
    Unusable,  // something that can never be a key file: kept aside and replaced
    Failed,    // a passing failure: nothing is changed
};

struct FileRead {
    FileState state = FileState::Failed;
    std::string text;
    std::string error;
};

// Failures of open(2) that say nothing about the file itself.
bool IsPassingFailure(int error) {
    // EACCES is not in the list: a file this user may not open counts as unusable, and Load tries
    // to move it aside.
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EINTR ||
           error == EAGAIN || error == EIO;
}

// Reads the text without judging it: Ok means a regular file of acceptable size, not a valid key.
// Only the mode of the file may change here.
FileRead ReadKeyFile(const std::filesystem::path& file) {
    FileRead r;
    engine::RegularFile in = engine::RegularFile::Open(file);
    switch (in.status()) {
        case engine::RegularFile::Status::Missing: {
            struct stat st {};
            if (::lstat(file.c_str(), &st) == 0) {
                // A link to nowhere: creating the file would fail on the link for ever.
                r.state = FileState::Unusable;
                r.error = "is a link to a missing file";
                return r;
            }
            r.state = FileState::Missing;
            return r;
        }
        case engine::RegularFile::Status::NotRegular:
            r.state = FileState::Unusable;
            r.error = in.error();
            return r;
        case engine::RegularFile::Status::Failed:
            r.state = IsPassingFailure(in.errorNumber()) ? FileState::Failed : FileState::Unusable;
            r.error = "cannot read: " + in.error();
            return r;
        case engine::RegularFile::Status::Open:
            break;
    }
    // Comes before the size test, so a file about to be refused has its mode narrowed as well.
    Tighten(in, file);
    if (static_cast<std::uintmax_t>(in.info().st_size) > kMaxFileBytes) {
        r.state = FileState::Unusable;
        r.error = "larger than a key file can be";
        return r;
    }
    // The limit is passed again because the file may have grown since its size was taken.
    auto text = in.ReadAll(kMaxFileBytes);
    if (!text) {
        // A read error counts as passing, so Load leaves the file in place.
        r.state = FileState::Failed;
        r.error = in.error();
        return r;
    }
    r.state = FileState::Ok;
    r.text = std::move(*text);
    return r;
}

// Beside a key file, "<file>.checked" records the bytes that last passed the full check (or
// that this program generated), so that a later start need not check them again: OpenSSL's
// key check is tens of milliseconds of CPU, competing with the start for every run. The
// record is a SHA-256 of the bytes after a label naming the check and the key size, so a
// stronger check or another key size in a later build finds no match and checks again. It
// guards against damage, which is what the full check is for: a file changed in any way, a
// record missing, damaged or stale, and the key is checked in full again. Whoever can write
// the record can write the key file beside it and put any sound key of their own there, so
// a record they forge for a key that fails the check gains them nothing the key file does not.
std::filesystem::path CheckRecordFile(const std::filesystem::path& file) {
    return file.string() + ".checked";
}

constexpr std::string_view kCheckLabel = "codec key pair, full check 1, bits ";

std::optional<std::string> CheckRecord(std::string_view text) {
    const std::string label = std::string(kCheckLabel) + std::to_string(CodecKey::KeyBits) + "\n";
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), label.data(), label.size()) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string record = "sha256 ";
    for (unsigned int i = 0; i < size; ++i) {
        record += kHex[digest[i] >> 4];
        record += kHex[digest[i] & 15];
    }
    return record + "\n";
}

// Whether the record beside `file` names exactly `text`; anything unreadable does not.
bool CheckRecorded(const std::filesystem::path& file, std::string_view text) {
    engine::RegularFile in = engine::RegularFile::Open(CheckRecordFile(file));
    if (in.status() != engine::RegularFile::Status::Open) return false;
    const auto stored = in.ReadAll(256);
    const auto expected = CheckRecord(text);
    return stored && expected && *stored == *expected;
}

// Records that `text` passed; written whole, private as the key. A record that cannot be
// written costs the next start a full check, nothing else, so it is only logged.
void RecordCheck(const std::filesystem::path& file, std::string_view text) {
    const auto record = CheckRecord(text);
    if (!record) return;
    const std::filesystem::path recordFile = CheckRecordFile(file);
    engine::AtomicFile::RemoveStrayTemporaries(recordFile);
    const auto written =
        engine::AtomicFile::Write(recordFile, *record, engine::AtomicFile::Mode::Replace);
    if (written.outcome == engine::AtomicFile::Outcome::Failed)
        engine::LogInfo("CodecKey: the key check is not recorded (the next start checks again): " +
                        written.error);
}

// Writes a fresh pair to `file` unless something is there already. The file appears whole
// or not at all, so a kill at any moment never leaves a part of a key behind. A pair this
// program generated is sound: it is recorded as checked.
bool CreateKeyFile(const std::filesystem::path& file, std::string& error,
                   const std::atomic<bool>* cancel) {
    const std::filesystem::path parent = file.parent_path();
    if (!parent.empty() && !engine::Application::CreatePrivateDirectory(parent, &error)) {
        error = "cannot create the directory " + error;
        return false;
    }
    const auto generated = CodecKey::GeneratePrivateKeyText(cancel);
    if (!generated) {
        error = cancel && cancel->load() ? "key generation stopped" : "key generation failed";
        return false;
    }
    const auto result =
        engine::AtomicFile::Write(file, *generated, engine::AtomicFile::Mode::CreateNew);
    if (result.outcome == engine::AtomicFile::Outcome::Failed) {
        error = "cannot create: " + result.error;
        return false;
    }
    if (result.written()) RecordCheck(file, *generated);
    return true;  // written, or another process made its pair first: either is read next
}

// A key pair that passed the full check, with the text it was built from.
struct CheckedPair {
    std::string text;
    CodecKey::KeyPtr privateKey, publicKey;
};

// One block through the public key and back through the private key, as the codec uses them.
bool RoundTrips(EVP_PKEY* publicKey, EVP_PKEY* privateKey) {
    // The terminator counts, so 38 bytes go in; with the 11 that the padding needs at least, they
    // fit a block of 49 bytes or more.
    static constexpr unsigned char probe[] = "{\"Language\":10} probe of the key pair";
    const auto encryptCtx = CodecKey::CipherContext(publicKey, true);
    const auto decryptCtx = CodecKey::CipherContext(privateKey, false);
    if (!encryptCtx || !decryptCtx) return false;
    Bytes block(kModulusBytes), back(kModulusBytes);
    std::size_t blockSize = block.size(), backSize = back.size();
    if (EVP_PKEY_encrypt(encryptCtx.get(), block.data(), &blockSize, probe, sizeof probe) <= 0 ||
        blockSize != kModulusBytes)
        return false;
    // A public exponent of 1 "encrypts" to the padded text itself.
    if (std::search(block.begin(), block.end(), std::begin(probe), std::end(probe)) != block.end())
        return false;
    if (EVP_PKEY_decrypt(decryptCtx.get(), back.data(), &backSize, block.data(), blockSize) <= 0)
        return false;
    // The length is compared first, so the byte comparison stays within the probe.
    return backSize == sizeof probe && std::equal(back.begin(), back.begin() + backSize, probe);
}

// The pair of a private-key text after the whole check: the integers parse and fit, OpenSSL's
// key check passes (primes, exponents, CRT values: tens of milliseconds, so once per text),
// and a block encrypted with the public half decrypts with the private half. Bytes recorded
// as checked (CheckRecorded) get only the first part.
std::optional<CheckedPair> CheckPair(std::string_view text, std::string& error,
                                     bool recorded = false) {
    const auto values = ParseKeyText(text, true, error);
    if (!values) return std::nullopt;
    CodecKey::Imported privateKey = BuildKey(*values, true);
    if (!privateKey.key) {
        error = privateKey.error;
        return std::nullopt;
    }
    CodecKey::Imported publicKey = BuildKey(*values, false);
    if (!publicKey.key) {
        error = publicKey.error;
        return std::nullopt;
    }
    if (recorded)
        return CheckedPair{std::string(text), std::move(privateKey.key), std::move(publicKey.key)};
    const CodecKey::CipherContextPtr checkCtx(
        EVP_PKEY_CTX_new_from_pkey(nullptr, privateKey.key.get(), nullptr));
    const bool checked = checkCtx && EVP_PKEY_check(checkCtx.get()) == 1;
    ERR_clear_error();
    if (!checked) {
        error = "the key's integers do not make a valid RSA key pair";
        return std::nullopt;
    }
    const bool roundTrip = RoundTrips(publicKey.key.get(), privateKey.key.get());
    ERR_clear_error();
    if (!roundTrip) {
        error = "a block encrypted with the public key does not decrypt with the private key";
        return std::nullopt;
    }
    return CheckedPair{std::string(text), std::move(privateKey.key), std::move(publicKey.key)};
}

// Hands out a second owner of the same key. The reference count goes up before the new KeyPtr
// takes the pointer, since each KeyPtr gives back one reference when it goes.
CodecKey::KeyPtr Share(const CodecKey::KeyPtr& key) {
    if (!key || EVP_PKEY_up_ref(key.get()) != 1) return nullptr;
    return CodecKey::KeyPtr(key.get());
}

// One Load at a time, for the whole of its work on the file (a full check, a generation).
std::mutex g_loadMutex;

// Checked pairs by key file. Each call still reads the file; while its text is the one
// checked, the keys built from it are used again. Never destroyed: OpenSSL cleans up at
// exit before static destructors would run, and freeing keys after that is undefined.
// Only Load changes it (under g_loadMutex); g_pairsMutex guards it for readers outside Load.
std::mutex g_pairsMutex;
// The caller must hold g_pairsMutex. The key is the path as written, so two spellings of one file
// get separate entries.
std::map<std::string, CheckedPair>& Pairs() {
    static auto* pairs = new std::map<std::string, CheckedPair>;
    return *pairs;
}

// Key files a preparation is working on, with how many preparations; under g_pairsMutex.
std::map<std::string, int>& Preparing() {
    static auto* files = new std::map<std::string, int>;
    return *files;
}

// How often a call replaces an unusable key file, or creates a missing one, before giving
// up: another process changing it in the same moment costs a round.
constexpr int kLoadRounds = 4;

CodecKey::KeyPtr Load(const std::filesystem::path& file, bool withPrivate, const char* caller,
                      const std::atomic<bool>* cancel = nullptr,
                      const std::function<void()>& whileLocked = {}) {
    if (file.empty()) {
        engine::LogError(std::string(caller) + ": no key file set");
        return nullptr;
    }
    const std::string prefix = std::string(caller) + ": " + file.string() + ": ";
    const std::lock_guard lock(g_loadMutex);
    if (whileLocked) whileLocked();
    auto& pairs = Pairs();
    for (int round = 0; round < kLoadRounds; ++round) {
        FileRead read = ReadKeyFile(file);
        std::string reason = read.error;
        switch (read.state) {
            case FileState::Failed:
                engine::LogError(prefix + reason);
                return nullptr;
            case FileState::Missing: {
                for (const auto& stray : engine::AtomicFile::RemoveStrayTemporaries(file))
                    engine::LogInfo(std::string(caller) + ": removed " + stray.string() +
                                    " left by an interrupted write");
                std::string error;
                if (!CreateKeyFile(file, error, cancel)) {
                    if (cancel && cancel->load()) return nullptr;  // stopped: nothing to say
                    engine::LogError(prefix + error);
                    return nullptr;
                }
                continue;  // read back what is there now
            }
            case FileState::Ok: {
                const auto cached = pairs.find(file.string());
                if (cached != pairs.end() && cached->second.text == read.text)
                    return Share(withPrivate ? cached->second.privateKey
                                             : cached->second.publicKey);
                const bool recorded = CheckRecorded(file, read.text);
                auto pair = CheckPair(read.text, reason, recorded);
                if (!pair) break;  // unusable: kept aside below
                if (!recorded) RecordCheck(file, read.text);
                engine::AtomicFile::RemoveStrayTemporaries(file);
                const std::lock_guard writing(g_pairsMutex);
                CheckedPair& stored = pairs[file.string()];
                stored = std::move(*pair);
                return Share(withPrivate ? stored.privateKey : stored.publicKey);
            }
            case FileState::Unusable:
                break;
        }
        // Every later save would fail on this file: keep it for inspection and put a sound
        // pair in its place: the one in use when this process has one (what is stored was
        // encrypted with it), else a new one.
        std::string error;
        const auto aside = engine::AtomicFile::KeepAside(file, error);
        if (!aside) {
            engine::LogError(prefix + reason + ", and it cannot be moved aside (" + error + ")");
            return nullptr;
        }
        const auto inUse = pairs.find(file.string());
        if (inUse == pairs.end()) {
            engine::LogWarning(prefix + reason + "; moved it to " + aside->string() +
                               " and made a new key pair");
            continue;  // now missing: created in the next round
        }
        const auto restored = engine::AtomicFile::Write(file, inUse->second.text,
                                                        engine::AtomicFile::Mode::CreateNew);
        if (restored.outcome == engine::AtomicFile::Outcome::Failed) {
            engine::LogError(prefix + reason + "; moved it to " + aside->string() +
                             ", and the key pair in use cannot be written back: " + restored.error);
            return nullptr;
        }
        engine::LogWarning(prefix + reason + "; moved it to " + aside->string() +
                           " and wrote the key pair in use back");
    }
    engine::LogError(prefix + "changed by someone else while it was being replaced");
    return nullptr;
}

// While a preparation checks an existing key file in full, reading stored settings does not
// wait for it: the private key is built from the text with the cheap checks (the integers
// parse, fit and P times Q is the Modulus). A key that fails the full check decrypts
// nothing sound anyway; the preparation keeps it aside, and a save waits for the check.
// Null when no preparation runs, or the text does not pass: then Load decides.
CodecKey::KeyPtr KeyDuringPreparation(const std::filesystem::path& file) {
    {
        const std::lock_guard lock(g_pairsMutex);
        if (!Preparing().contains(file.string())) return nullptr;
    }
    const FileRead read = ReadKeyFile(file);
    if (read.state != FileState::Ok) return nullptr;
    {
        const std::lock_guard lock(g_pairsMutex);
        const auto cached = Pairs().find(file.string());
        if (cached != Pairs().end() && cached->second.text == read.text)
            return Share(cached->second.privateKey);
    }
    std::string error;
    const auto values = ParseKeyText(read.text, true, error);
    if (!values) return nullptr;
    return BuildKey(*values, true).key;
}

}  // namespace

void CodecKey::CipherContextDeleter::operator()(EVP_PKEY_CTX* ctx) const {
    EVP_PKEY_CTX_free(ctx);
}

// Null when any step fails. The context is set up for one direction only, and the padding can be
// chosen only after the init call. PKCS#1 v1.5 takes at least 11 bytes of each block, which limits
// the text to kModulusBytes minus 11.
CodecKey::CipherContextPtr CodecKey::CipherContext(EVP_PKEY* key, bool encrypt) {
    CipherContextPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!ctx) return nullptr;
    const int init = encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get());
    if (init <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return nullptr;
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
    // Newer OpenSSL answers a bad block with random bytes instead of an error; the codec
    // must see the error to return none.
    if (!encrypt) {
        unsigned int implicitRejection = 0;
        // The array stores a pointer to implicitRejection, so the variable must still exist when
        // the parameters are set.
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION,
                                      &implicitRejection),
            OSSL_PARAM_construct_end()};
        if (EVP_PKEY_CTX_set_params(ctx.get(), params) <= 0) return nullptr;
    }
#endif
    return ctx;
}

void CodecKey::KeyDeleter::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

CodecKey::Preparation::Preparation(std::filesystem::path file,
                                   std::function<void()> whileHoldingTheFile) {
    {
        // Before the worker starts, so that a read right after this call sees it.
        const std::lock_guard lock(g_pairsMutex);
        ++Preparing()[file.string()];
    }
    worker_ = std::thread([this, file = std::move(file), hold = std::move(whileHoldingTheFile)] {
        ready_ = Load(file, false, "CodecKey::Preparation", &cancel_, hold) != nullptr;
        ERR_clear_error();
        {
            const std::lock_guard lock(g_pairsMutex);
            auto& preparing = Preparing();
            if (--preparing[file.string()] <= 0) preparing.erase(file.string());
        }
        done_ = true;
    });
}

CodecKey::Preparation::~Preparation() {
    // Set before the join, which would otherwise wait out the whole search for primes. The join is
    // required: destroying a joinable std::thread ends the program.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

bool CodecKey::Preparation::Wait() {
    // Later calls find nothing to join and return the same result.
    if (worker_.joinable()) worker_.join();
    return ready_;
}

CodecKey::KeyPtr CodecKey::LoadPublicKey(const std::filesystem::path& file) {
    // May take long on the first call, when a pair has to be generated or Preparation holds the
    // lock.
    return Load(file, false, "CodecKey::LoadPublicKey()");
}

CodecKey::KeyPtr CodecKey::LoadPrivateKey(const std::filesystem::path& file) {
    if (KeyPtr key = KeyDuringPreparation(file)) return key;
    return Load(file, true, "CodecKey::LoadPrivateKey()");
}

void CodecKey::ForgetCheckedPairs() {
    const std::lock_guard loading(g_loadMutex);
    const std::lock_guard lock(g_pairsMutex);
    Pairs().clear();
}

// Returns the text unchecked and replaces nothing: an unusable file is only reported. The second
// round is there to read back what the first created.
std::optional<std::string> CodecKey::ReadOrCreateFile(const std::filesystem::path& file,
                                                      std::string* error) {
    for (int round = 0; round < 2; ++round) {
        FileRead read = ReadKeyFile(file);
        if (read.state == FileState::Ok) return std::move(read.text);
        if (read.state != FileState::Missing) {
            if (error) *error = read.error;
            return std::nullopt;
        }
        std::string reason;
        if (!CreateKeyFile(file, reason, nullptr)) {
            if (error) *error = reason;
            return std::nullopt;
        }
    }
    if (error) *error = "vanished after creation";
    return std::nullopt;
}

void CodecKey::TightenFileMode(const std::filesystem::path& file) {
    const engine::RegularFile in = engine::RegularFile::Open(file);
    if (in.status() == engine::RegularFile::Status::Open) Tighten(in, file);
}

std::optional<std::string> CodecKey::GeneratePrivateKeyText(const std::atomic<bool>* cancel) {
    // EVP_RSA_gen with a progress callback, which stops the search for primes when asked.
    std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* made = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx.get()) > 0 &&
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), KeyBits) > 0) {
        if (cancel) {
            // OpenSSL stores a plain void pointer, hence the cast; the callback only reads the
            // flag.
            EVP_PKEY_CTX_set_app_data(ctx.get(), const_cast<std::atomic<bool>*>(cancel));
            // A lambda without captures, as OpenSSL takes a plain function pointer; the flag
            // therefore travels as app data. Returning 0 stops the generation.
            EVP_PKEY_CTX_set_cb(ctx.get(), [](EVP_PKEY_CTX* c) -> int {
                return static_cast<std::atomic<bool>*>(EVP_PKEY_CTX_get_app_data(c))->load() ? 0
                                                                                             : 1;
            });
        }
        if (EVP_PKEY_keygen(ctx.get(), &made) <= 0) made = nullptr;
    }
    KeyPtr key(made);
    if (!key) {
        ERR_clear_error();
        return std::nullopt;
    }
    const int modulus = static_cast<int>(kModulusBytes), factor = static_cast<int>(kFactorBytes);
    // The modulus must fill kModulusBytes to pass ParseKeyText later; the exponent has no fixed
    // width and is written at its shortest.
    const auto n = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_N, modulus);
    const auto e = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_E, 0);
    const auto p = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, factor);
    const auto q = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, factor);
    const auto dp = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, factor);
    const auto dq = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, factor);
    const auto qinv = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, factor);
    const auto d = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_D, modulus);
    if (!n || !e || !p || !q || !dp || !dq || !qinv || !d) {
        ERR_clear_error();
        return std::nullopt;
    }
    // The order does not matter to ParseKeyText, which looks elements up by name.
    return "<RSAKeyValue>" + Element("Modulus", *n) + Element("Exponent", *e) + Element("P", *p) +
           Element("Q", *q) + Element("DP", *dp) + Element("DQ", *dq) + Element("InverseQ", *qinv) +
           Element("D", *d) + "</RSAKeyValue>";
}

std::optional<std::string> CodecKey::PublicKeyText(std::string_view privateKeyText) {
    std::string error;
    // Demands a complete private text with matching factors, so damage there yields no public key;
    // the reason is dropped.
    const auto values = ParseKeyText(privateKeyText, true, error);
    if (!values) return std::nullopt;
    return "<RSAKeyValue>" + Element("Modulus", values->modulus) +
           Element("Exponent", values->exponent) + "</RSAKeyValue>";
}

CodecKey::Imported CodecKey::ImportPublicKeyText(std::string_view text) {
    Imported result;
    const auto values = ParseKeyText(text, false, result.error);
    if (!values) return result;
    return BuildKey(*values, false);
}

CodecKey::Imported CodecKey::ImportPrivateKeyText(std::string_view text) {
    Imported result;
    const auto values = ParseKeyText(text, true, result.error);
    if (!values) return result;
    // Checked only as far as P times Q; ImportCheckedPrivateKeyText makes the full test.
    return BuildKey(*values, true);
}

CodecKey::Imported CodecKey::ImportCheckedPrivateKeyText(std::string_view text) {
    Imported result;
    if (auto pair = CheckPair(text, result.error)) result.key = std::move(pair->privateKey);
    return result;
}
