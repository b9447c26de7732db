#pragma once
// Told when the user selects a row of the cinematic path's table by hand, with the start time of
// the entry in seconds. Main thread only.

namespace viewer {

class CinemaEditTableController;

class CinemaEditTableControllerDelegate {
public:
    virtual ~CinemaEditTableControllerDelegate() = default;
    virtual void CinemaEditTableControllerSelectItem(CinemaEditTableController* sender,
                                                     double time) = 0;
};

}  // namespace viewer
