// What a host does with every kind of user data, made through exports
// resolved at run time (dlsym, GetProcAddress): for the tests that load and
// unload the library themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/tristim.h"

namespace tristim::host {

// The export `name` as a function of type F; resolve(name) gives its address.
template <class F, class Resolve>
F Export(Resolve& resolve, const char* name) {
    void* p = resolve(name);
    EXPECT_NE(p, nullptr) << name;
    F f;
    std::memcpy(&f, &p, sizeof p);
    return f;
}

// Initialize, a user observer, two user illuminants (one removed again), a
// registered white point, a weight set of the host's own, a capability list
// at pitch 1, and a second Initialize.
template <class Resolve>
void UseEveryKindOfData(Resolve resolve) {
    const auto initialize = Export<decltype(&Initialize)>(resolve, "Initialize");
    const auto set_cmf = Export<decltype(&SetCMF)>(resolve, "SetCMF");
    const auto set_illuminant = Export<decltype(&SetIlluminant)>(resolve, "SetIlluminant");
    const auto set_weights = Export<decltype(&SetWeightValue)>(resolve, "SetWeightValue");
    const auto clear = Export<decltype(&ClearUserIlluminant)>(resolve, "ClearUserIlluminant");
    const auto rebuild = Export<decltype(&MakeCapabilityList)>(resolve, "MakeCapabilityList");

    EXPECT_EQ(initialize(""), 1);
    std::vector<double> ones(421, 1.0);
    const XyzArrays arrays{ones.data(), ones.data(), ones.data()};
    const CmfRecord cmf{360, 780, 1, 0, &arrays};
    EXPECT_EQ(set_cmf(10, &cmf), 1);
    IlluminantRecord spectrum{3, 360, 780, 1, ones.data()};
    EXPECT_EQ(set_illuminant(40, &spectrum), 1);
    EXPECT_EQ(set_illuminant(41, &spectrum), 1);
    EXPECT_EQ(clear(41), 1);
    IlluminantRecord white{2, 0, 0, 7, ones.data()};
    EXPECT_EQ(set_illuminant(0, &white), 1);
    const XyzTriple wp{1, 1, 1};
    EXPECT_EQ(set_weights(11, 42, 3, &wp, 43, &arrays), 1);
    EXPECT_EQ(rebuild(1), 1);
    EXPECT_EQ(initialize(""), 1);
}

}  // namespace tristim::host
