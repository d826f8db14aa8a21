#pragma once
// One check of a form, kept by the screen that holds the form so that it can
// run every check in order before it takes the entries. A check shows its own
// message next to the field it checks.

#include "common/system/Ptr.h"

namespace vld {

class FormValidator {
public:
    virtual ~FormValidator() = default;
    virtual bool validate() = 0;
};

namespace detail {

// Checks a field through the field's own validate(); keeps the field alive as
// long as the screen keeps the check.
template <class Field> class FormValidatorImpl : public FormValidator {
public:
    explicit FormValidatorImpl(ptr<Field> field)
        : field(std::move(field))
    {
    }

    bool validate() override { return field->validate(); }

private:
    ptr<Field> field;
};

} // namespace detail

} // namespace vld
