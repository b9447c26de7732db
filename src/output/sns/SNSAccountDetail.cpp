/*
 * Three-way comparison by index alone, its sign reversed for descending order.
 */
#include "output/sns/SNSAccountDetail.h"

int SNSAccountDetail::compareIndex(const SNSAccountDetail& other) const {
    if (index > other.index) {
        return -1;
    }
    if (index < other.index) {
        return 1;
    }
    return 0;
}
