#include "editor/dialogs/ModalDialog.h"

namespace
{
// Held by JUCE's modal component manager from the start of the modal state
// until the result has been delivered; it owns the window in the meantime
// and watches the owner.
class ModalDialogRun : public juce::ModalComponentManager::Callback, private juce::ComponentListener
{
public:
    ModalDialogRun(std::unique_ptr<juce::Component> w, juce::Component* o,
                   std::function<void(int, juce::Component&)> read, std::function<void(int)> apply)
        : window(std::move(w)), owner(o), hasOwner(o != nullptr), readResult(std::move(read)),
          applyResult(std::move(apply))
    {
        if (owner != nullptr)
            owner->addComponentListener(this);
    }

    ~ModalDialogRun() override
    {
        if (owner != nullptr)
            owner->removeComponentListener(this);
    }

    void modalStateFinished(int result) override
    {
        if (owner != nullptr)
            owner->removeComponentListener(this);
        // The owner went (and took the window with it): nothing is left to
        // report to.
        if (window == nullptr || (hasOwner && owner == nullptr))
            return;
        if (readResult)
            readResult(result, *window);
        window.reset();
        if (applyResult)
            applyResult(result);
    }

    juce::Component* getWindow() const { return window.get(); }

private:
    void componentBeingDeleted(juce::Component& component) override
    {
        component.removeComponentListener(this);
        // Deleting the modal window ends its modal state; JUCE then calls
        // modalStateFinished, which finds the owner gone.
        window.reset();
    }

    std::unique_ptr<juce::Component> window;
    juce::Component::SafePointer<juce::Component> owner;
    bool hasOwner;
    std::function<void(int, juce::Component&)> readResult;
    std::function<void(int)> applyResult;
};
} // namespace

void launchModalDialog(std::unique_ptr<juce::Component> window, juce::Component* owner,
                       std::function<void(int result, juce::Component& window)> readResult,
                       std::function<void(int result)> applyResult)
{
    if (window == nullptr)
        return;
    auto* run = new ModalDialogRun(std::move(window), owner, std::move(readResult), std::move(applyResult));
    // JUCE owns run from here on and deletes it after modalStateFinished.
    run->getWindow()->enterModalState(true, run, false);
}
