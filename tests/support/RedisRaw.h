#pragma once
// A plain hiredis connection to a test's redis-server, for what no game
// client would send: raw bytes, another library, a player's own user.
#include <gtest/gtest.h>

#include <hiredis/hiredis.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class RedisRaw {
public:
    explicit RedisRaw(const std::string& address, const std::string& user = {}, const std::string& password = {}) {
        const auto colon = address.rfind(':');
        c_ = redisConnect(address.substr(0, colon).c_str(), std::stoi(address.substr(colon + 1)));
        if (!c_ || c_->err) ADD_FAILURE() << "no raw connection to " << address;
        if (!user.empty()) {
            EXPECT_EQ(Run({"AUTH", user, password}), "OK");
        }
    }
    ~RedisRaw() {
        if (c_) redisFree(c_);
    }
    RedisRaw(const RedisRaw&) = delete;
    RedisRaw& operator=(const RedisRaw&) = delete;

    // The answer as text: a string, status or error ("ERR ..."), an integer's
    // digits; an array's elements joined by "|".
    std::string Run(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        auto* r = static_cast<redisReply*>(redisCommandArgv(c_, static_cast<int>(argv.size()), argv.data(), lens.data()));
        if (!r) return "(no answer)";
        std::string out = Text(r);
        freeReplyObject(r);
        return out;
    }

private:
    static std::string Text(const redisReply* r) {
        switch (r->type) {
            case REDIS_REPLY_STRING:
            case REDIS_REPLY_STATUS:
            case REDIS_REPLY_ERROR: return std::string(r->str, r->len);
            case REDIS_REPLY_INTEGER: return std::to_string(r->integer);
            case REDIS_REPLY_ARRAY: {
                std::string out;
                for (std::size_t i = 0; i < r->elements; ++i) out += (i ? "|" : "") + Text(r->element[i]);
                return out;
            }
            default: return "(nil)";
        }
    }
    redisContext* c_ = nullptr;
};

}  // namespace testsupport
