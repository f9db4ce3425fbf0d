#pragma once
#include <functional>
#include <string>

// The rating prompt's state: asked at most once per calendar day and never again after the
// player rated or sent feedback. Both values live in the plain store.
class RatingHelper {
public:
    static constexpr const char* KEY_DATE_REQUEST_RATING = "date_request_rating";    // yyyymmdd, 0 = never
    static constexpr const char* KEY_ALREADY_RATED = "rating_already_rated";         // 1 once answered
    static constexpr const char* PRODUCT_NAME = "Quintile";

    static void init();
    // Not rated, and not asked yet today (the whole date counts, not the day of the month).
    static bool canRequestRating();
    // Today is the day of the last request; saved at once.
    static void setDayRequestRating();
    static void setRated();

    // The board's question at a turn end with 9 reached: opens "PopupRating" when a request
    // is allowed and calls onDone once it has closed; otherwise calls onDone at once.
    static void checkToShowPopupRating(std::function<void()> onDone);

    // "mailto:" + address + "?subject=" + the escaped subject "Feedback for " + product.
    static std::string feedbackMailLink(const std::string& supportAddress, const std::string& productName);

    static int lastDayRequestRating;  // yyyymmdd of the local clock
    static bool alreadyRated;

private:
    static int today();
};
