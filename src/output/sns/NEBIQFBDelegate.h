#pragma once
// Callbacks of the photo and movie service layer, always on the main queue. Empty defaults.

#include "output/sns/NEBIQFBResult.h"

class NEBIQFBDelegate {
public:
    virtual ~NEBIQFBDelegate() = default;
    virtual void resultLogIn(const NEBIQFBResult&) {}
    virtual void resultLogOut(const NEBIQFBResult&) {}
    virtual void resultPostImage(const NEBIQFBResult&) {}
    virtual void resultPostMovie(const NEBIQFBResult&) {}
    virtual void didSendData(const NEBIQFBResult&) {}
    virtual void didFailWithError(const NEBIQFBResult&) {}
};
