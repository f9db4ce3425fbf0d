#pragma once

// The rating prompt's stored state; the prompt itself joins with the ads work.
class RatingHelper {
public:
    static void init();
    static int dateRequestRating;  // year*10000+month*100+day of the last request, 0 = never
    static bool alreadyRated;
};
