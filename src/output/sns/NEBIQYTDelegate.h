#pragma once
// Callbacks of the video service layer, always on the main queue. Empty defaults.

#include "output/sns/NEBIQFBResult.h"

class NEBIQYTDelegate {
public:
    virtual ~NEBIQYTDelegate() = default;
    virtual void resultYTLogIn(const NEBIQYTResult&) {}
    virtual void resultYTLogOut(const NEBIQYTResult&) {}
    virtual void resultYTPostMovie(const NEBIQYTResult&) {}
    virtual void didYTSendData(const NEBIQYTResult&) {}
};
