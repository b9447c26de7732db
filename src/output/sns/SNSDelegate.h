#pragma once
// What an upload controller tells the page that created it. Every operation is optional here;
// a delegate that leaves one out simply hears nothing of it.

#include "output/sns/SNSResult.h"

class SNSController;

class SNSDelegate {
public:
    virtual ~SNSDelegate() = default;
    virtual void mySNSResultLogIn(SNSController&, const SNSResult&) {}
    virtual void mySNSResultPostImage(SNSController&, const SNSResult&) {}
    virtual void mySNSResultPostMovie(SNSController&, const SNSResult&) {}
    virtual void mySNSResultLogOut(SNSController&, const SNSResult&) {}
    virtual void mySNSDidSendData(SNSController&, const SNSResult&) {}
    virtual void mySNSDidFailWithError(SNSController&, const SNSResult&) {}
};
