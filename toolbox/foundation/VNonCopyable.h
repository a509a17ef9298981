#pragma once
// A base that takes copying away from the class that derives from it:
// class VThing : public VObject, public VNonCopyable<VThing>.

namespace vemo {

template <typename T>
class VNonCopyable {
public:
    VNonCopyable(const VNonCopyable&) = delete;
    VNonCopyable& operator=(const VNonCopyable&) = delete;

protected:
    VNonCopyable() = default;
    ~VNonCopyable() = default;
};

}  // namespace vemo
