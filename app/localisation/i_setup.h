// What every localised component offers: re-apply itself for the current language.
#pragma once

class ISetup {
public:
    virtual ~ISetup() = default;
    /// Fills the component's target for the current language; the same result however
    /// often it runs.
    virtual void Setup() = 0;
};
