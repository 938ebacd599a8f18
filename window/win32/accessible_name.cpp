/*
 * Gives a control a name that accessibility clients read in place of the system's.
 * SetAccessibleName hangs a heap-allocated string on the control as the data of a window subclass.
 * When WM_GETOBJECT asks for the client object, the subclass procedure has the system make its
 * standard object, wraps it in NamedAccessible and returns the wrapper. The wrapper answers the
 * name of the control itself and forwards the other accessibility calls. The string lives until
 * WM_NCDESTROY; each wrapper has its own copy and is freed by its last Release.
 */
#include "window/win32/accessible_name.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace varnok::win32 {

namespace {

// Together with the procedure's address this identifies the subclass, so installing and removing
// must use the same value.
constexpr UINT_PTR kSubclassId = 1;

/// The system's accessible object of a control, under another name.
class NamedAccessible final : public IAccessible {
  public:
    // Takes over the caller's reference to `standard` without an AddRef; the destructor gives it
    // back.
    NamedAccessible(IAccessible* standard, const std::wstring& name)
        : standard_(standard), name_(name) {}
    // A copy would release the same standard object a second time.
    NamedAccessible(const NamedAccessible&) = delete;
    NamedAccessible& operator=(const NamedAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object)
            return E_POINTER;
        // The three interfaces form one inheritance chain, so one pointer serves them all. Other
        // ids are refused rather than passed to standard_, whose answer would lead the client away
        // from this wrapper.
        if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception,
                                 argumentError);
    }

    // IAccessible: the name of the control itself is ours, the rest the system's.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // Only CHILDID_SELF means the control. A child id such as 3, or a child passed as an
        // object, keeps the system's name.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF)
            return standard_->get_accName(child, name);
        if (!name)
            return E_POINTER;
        *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
        // The caller owns the string and frees it; a null here means the allocation failed.
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    // A hit on the control itself comes back as CHILDID_SELF, which the client asks this wrapper
    // about, so it still reads name_.
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    // Does not touch name_: whatever the standard object does with the new name, get_accName goes
    // on answering with the one given at construction.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

  private:
    // Private, so that the object can end only through Release and cannot be put on the stack.
    ~NamedAccessible() { standard_->Release(); }

    IAccessible* const standard_;
    // A copy, because a client may hold the object after the control and its string are gone.
    const std::wstring name_;
    // Starts at one for the creator, which has to call Release when it is done.
    LONG references_ = 1;
};

// Runs for each message to the control; `data` is the string SetAccessibleName allocated, valid
// until WM_NCDESTROY is handled. If the standard object cannot be made, the message falls through
// to DefSubclassProc and the control answers as it would without a name.
LRESULT CALLBACK NamedControlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR data) {
    const auto& name = *reinterpret_cast<const std::wstring*>(data);
    // The object's id comes as a 32-bit value, whichever way it was widened.
    if (message == WM_GETOBJECT && static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
        IAccessible* standard = nullptr;
        if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                                reinterpret_cast<void**>(&standard)))) {
            auto* named = new NamedAccessible(standard, name);
            // The result holds its own reference.
            const LRESULT result = LresultFromObject(IID_IAccessible, wParam, named);
            // Drops the creator's reference. If LresultFromObject failed and took none, this frees
            // the wrapper and the standard object with it, and the error code is returned.
            named->Release();
            return result;
        }
    } else if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets. The subclass goes before the string, so
        // the procedure cannot be entered again with a dangling pointer.
        RemoveWindowSubclass(control, NamedControlProcedure, kSubclassId);
        delete &name;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

void SetAccessibleName(HWND control, std::wstring name) {
    // The unique_ptr owns the string until the subclass is installed, so the throw below frees it.
    auto kept = std::make_unique<std::wstring>(std::move(name));
    // Has to run on the thread that owns the control, as SetWindowSubclass does not work across
    // threads.
    if (!SetWindowSubclass(control, NamedControlProcedure, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(kept.get()))) {
        throw std::runtime_error("cannot name a control for screen readers");
    }
    // From here the subclass owns the string and deletes it on WM_NCDESTROY.
    kept.release();
}

}  // namespace varnok::win32
