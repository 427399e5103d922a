#pragma once

// What a proof's two ends must hold once it succeeded: seals that open each
// other's lines, both ways.

#include <gtest/gtest.h>

#include <string>

#include "platform/port/sealed_channel.h"

namespace kx {

inline void ExpectSealsPair(SealedChannel& caller, SealedChannel& listener) {
    for (const bool fromCaller : {true, false}) {
        SCOPED_TRACE(fromCaller ? "from the caller" : "from the listener");
        SealedChannel& from = fromCaller ? caller : listener;
        SealedChannel& to = fromCaller ? listener : caller;
        std::string wire;
        std::string plain;
        std::string why;
        Seal(from, std::string("120,50,7,3,0,4\r"), wire);
        EXPECT_TRUE(Unseal(to, wire.data(), wire.size(), plain, why)) << why;
        EXPECT_EQ(plain, "120,50,7,3,0,4\r");
    }
}

}  // namespace kx
