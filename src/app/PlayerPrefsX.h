#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

// Integer arrays stored as one text value in the encrypted store: the Base64 text of a tag
// byte (1 = Int32) followed by each element as 4 bytes, least significant first.
class PlayerPrefsX {
public:
    enum class ArrayType { Float = 0, Int32 = 1, Bool = 2, String = 3, Vector2 = 4, Vector3 = 5, Quaternion = 6, Color = 7 };

    // Writes without saving; false when no encrypted store is set.
    static bool SetIntArray(const std::string& key, const std::vector<int>& values);
    // The stored array; empty when the key is absent, unreadable or of another type (logged).
    static std::vector<int> GetIntArray(const std::string& key);
    // The stored array when the key exists, otherwise defaultSize copies of defaultValue.
    static std::vector<int> GetIntArray(const std::string& key, int defaultValue, int defaultSize);
    static void Save();

    // The stored text for values.
    static std::string encodeIntArray(const std::vector<int>& values);
    // The integers of a stored text, or nullopt (logged with the key) when the text is not
    // Base64, is empty, has a length that is not 1 + 4n, or carries another array tag.
    static std::optional<std::vector<int>> decodeIntArray(std::string_view text, std::string_view key);
};

}  // namespace Vantor
