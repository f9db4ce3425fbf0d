#include "ads/RatingHelper.h"

#include "platform/Services.h"

int RatingHelper::dateRequestRating = 0;
bool RatingHelper::alreadyRated = false;

void RatingHelper::init() {
    auto* store = platform::services().plain;
    dateRequestRating = store ? store->getInt("date_request_rating", 0) : 0;
    alreadyRated = store && store->getInt("rating_already_rated", 0) > 0;
}
