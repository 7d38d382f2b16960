#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Media/ComResults.h"

// The Windows Runtime as the speech recognisers use it, shaped by a layer of
// our own: reference-counted UTF-16 strings, activation of the speech classes
// and their factories, and asynchronous operations whose completion handlers
// run on a worker thread. The default layer has no speech classes (every
// activation answers "class not registered"); tests script a fake one.
using WinRTResult = ComResult;
constexpr WinRTResult kSpeechPrivacyPolicyNotAccepted = int32_t(0x80045509u);

inline bool WinRTFailed(WinRTResult result)
{
    return result < 0;
}

// ---- Strings ----------------------------------------------------------------

// A WinRT string: null is the empty string. Made strings are counted; a
// reference over the caller's characters is not (duplicating it makes a
// counted copy).
struct WinRTStringHeader;
using HString = WinRTStringHeader*;

WinRTResult WindowsCreateString(const char16_t* characters, uint32_t length, HString* string);
WinRTResult WindowsCreateStringReference(const char16_t* characters, uint32_t length, WinRTStringHeader* header,
                                         HString* string);
WinRTResult WindowsDuplicateString(HString string, HString* copy);
WinRTResult WindowsDeleteString(HString string);
const char16_t* WindowsGetStringRawBuffer(HString string, uint32_t* length);
// The header a string reference lives in (the caller's storage).
struct WinRTStringHeader
{
    std::atomic<int32_t> references{0};
    bool isReference = false;
    uint32_t length = 0;
    const char16_t* characters = nullptr;
};
// A made string of the UTF-8 text (tests and messages).
HString MakeHString(const std::string& utf8);
std::string HStringToUtf8(HString string);

// ---- Asynchronous operations -----------------------------------------------

enum class AsyncStatus : int32_t
{
    kStarted = 0,
    kCompleted = 1,
    kCanceled = 2,
    kError = 3
};

// Completion handlers: called once, on a WinRT (worker) thread.
using AsyncActionHandler = std::function<void(AsyncStatus status, WinRTResult errorCode)>;

// ---- Speech classes ---------------------------------------------------------

class SpeechConstraintObject
{
public:
    virtual ~SpeechConstraintObject() = default;
    virtual WinRTResult PutIsEnabled(bool enabled) = 0;
};

// The semantic interpretation's properties: each key with its view of values.
struct SpeechSemanticProperty
{
    std::u16string key;
    std::vector<std::u16string> values;
};

class SpeechResultObject
{
public:
    virtual ~SpeechResultObject() = default;
    virtual WinRTResult GetConfidence(int32_t& confidence) = 0;
    virtual WinRTResult GetText(HString& text) = 0;
    virtual WinRTResult GetSemanticProperties(std::vector<SpeechSemanticProperty>& properties) = 0;
    virtual WinRTResult GetPhraseStartTime(int64_t& dateTime) = 0;
    virtual WinRTResult GetPhraseDuration(int64_t& timeSpan) = 0;
    virtual WinRTResult GetConstraint(std::shared_ptr<SpeechConstraintObject>& constraint) = 0;
    virtual WinRTResult GetAlternates(uint32_t maxAmount,
                                      std::vector<std::shared_ptr<SpeechResultObject>>& results) = 0;
};

using SpeechResultHandler = std::function<void(std::shared_ptr<SpeechResultObject> result)>;
using SpeechCompletedHandler = std::function<void(int32_t resultStatus)>;
using SpeechHypothesisHandler = std::function<void(WinRTResult result, HString text)>;
using SpeechCompileHandler = std::function<void(AsyncStatus status, int32_t compilationStatus)>;

class SpeechSessionObject
{
public:
    virtual ~SpeechSessionObject() = default;
    virtual WinRTResult StartAsync(AsyncActionHandler completed) = 0;
    virtual WinRTResult StopAsync(AsyncActionHandler completed) = 0;
    virtual WinRTResult PauseAsync(AsyncActionHandler completed) = 0;
    virtual WinRTResult Resume() = 0;
    virtual WinRTResult AddResultGenerated(SpeechResultHandler handler, int64_t& token) = 0;
    virtual WinRTResult RemoveResultGenerated(int64_t token) = 0;
    virtual WinRTResult AddCompleted(SpeechCompletedHandler handler, int64_t& token) = 0;
    virtual WinRTResult RemoveCompleted(int64_t token) = 0;
    virtual WinRTResult GetAutoStopSilenceTimeout(int64_t& ticks) = 0;
    virtual WinRTResult PutAutoStopSilenceTimeout(int64_t ticks) = 0;
};

class SpeechRecognizerObject
{
public:
    virtual ~SpeechRecognizerObject() = default;
    // The second recogniser interface (continuous sessions, hypotheses).
    virtual WinRTResult QueryRecognizer2() = 0;
    virtual WinRTResult GetContinuousRecognitionSession(std::shared_ptr<SpeechSessionObject>& session) = 0;
    virtual WinRTResult AddHypothesisGenerated(SpeechHypothesisHandler handler, int64_t& token) = 0;
    virtual WinRTResult RemoveHypothesisGenerated(int64_t token) = 0;
    virtual WinRTResult ClearConstraints() = 0;
    virtual WinRTResult AppendConstraint(std::shared_ptr<SpeechConstraintObject> constraint) = 0;
    virtual WinRTResult CompileConstraintsAsync(SpeechCompileHandler completed) = 0;
    virtual WinRTResult GetInitialSilenceTimeout(int64_t& ticks) = 0;
    virtual WinRTResult PutInitialSilenceTimeout(int64_t ticks) = 0;
};

class StorageFileObject
{
public:
    virtual ~StorageFileObject() = default;
};

// The operation of opening a storage file; its handler gets the file on completion.
class StorageFileOperation
{
public:
    virtual ~StorageFileOperation() = default;
    using Handler =
        std::function<void(AsyncStatus status, WinRTResult errorCode, std::shared_ptr<StorageFileObject> file)>;
    virtual WinRTResult PutCompleted(Handler handler) = 0;
};

// The activatable classes the speech code names.
enum class WinRTClass
{
    kSpeechRecognizer,
    kListConstraint,
    kTopicConstraint,
    kGrammarFileConstraint,
    kStorageFile
};

class WinRTRuntimeInterface
{
public:
    virtual ~WinRTRuntimeInterface() = default;
    virtual WinRTResult RoInitialize(int32_t apartment) = 0;
    // "Windows.Media.SpeechRecognition.SpeechRecognizer".
    virtual WinRTResult ActivateSpeechRecognizer(std::shared_ptr<SpeechRecognizerObject>& recognizer) = 0;
    // Whether the activation factory of the class can be had.
    virtual WinRTResult GetActivationFactory(WinRTClass activatableClass) = 0;
    virtual WinRTResult CreateListConstraint(const std::vector<HString>& commands,
                                             std::shared_ptr<SpeechConstraintObject>& constraint) = 0;
    virtual WinRTResult CreateTopicConstraint(int32_t scenario,
                                              std::shared_ptr<SpeechConstraintObject>& constraint) = 0;
    virtual WinRTResult GetFileFromPathAsync(HString path, std::shared_ptr<StorageFileOperation>& operation) = 0;
    virtual WinRTResult CreateGrammarFileConstraint(std::shared_ptr<StorageFileObject> file,
                                                    std::shared_ptr<SpeechConstraintObject>& constraint) = 0;
};

// No Windows Runtime: activation answers "class not registered".
class NullWinRTRuntimeInterface final : public WinRTRuntimeInterface
{
public:
    WinRTResult RoInitialize(int32_t) override { return kComOk; }
    WinRTResult ActivateSpeechRecognizer(std::shared_ptr<SpeechRecognizerObject>&) override
    {
        return kComClassNotRegistered;
    }
    WinRTResult GetActivationFactory(WinRTClass) override { return kComClassNotRegistered; }
    WinRTResult CreateListConstraint(const std::vector<HString>&, std::shared_ptr<SpeechConstraintObject>&) override
    {
        return kComClassNotRegistered;
    }
    WinRTResult CreateTopicConstraint(int32_t, std::shared_ptr<SpeechConstraintObject>&) override
    {
        return kComClassNotRegistered;
    }
    WinRTResult GetFileFromPathAsync(HString, std::shared_ptr<StorageFileOperation>&) override
    {
        return kComClassNotRegistered;
    }
    WinRTResult CreateGrammarFileConstraint(std::shared_ptr<StorageFileObject>,
                                            std::shared_ptr<SpeechConstraintObject>&) override
    {
        return kComClassNotRegistered;
    }
};

Seam<WinRTRuntimeInterface>& WinRTRuntimeSeam();

// Player start-up: takes the runtime layer and initialises it (single-threaded apartment).
void LoadWinRTFunctions();

// The storage operation's file, waiting at most 10 s for it (E_FAIL after that).
WinRTResult WaitForAsyncOperation(StorageFileOperation& operation, std::shared_ptr<StorageFileObject>& file,
                                  int timeoutMilliseconds = 10000);

// ---- String vector ----------------------------------------------------------

class HStringVectorIterator;

// The collection of strings handed to the list constraint: it owns a
// duplicate of every string put in and deletes every string taken out or
// overwritten. Indices at or past the size answer E_BOUNDS (InsertAt: past it).
class HStringVector
{
public:
    HStringVector() = default;
    ~HStringVector();
    HStringVector(const HStringVector&) = delete;
    HStringVector& operator=(const HStringVector&) = delete;

    void AddRef() { ++m_References; }
    void Release();

    uint32_t GetSize() const { return uint32_t(m_Items.size()); }
    WinRTResult GetAt(uint32_t index, HString* item) const;
    bool IndexOf(HString item, uint32_t* index) const;
    WinRTResult SetAt(uint32_t index, HString item);
    WinRTResult InsertAt(uint32_t index, HString item);
    WinRTResult Append(HString item);
    WinRTResult RemoveAt(uint32_t index);
    WinRTResult RemoveAtEnd();
    void Clear();
    WinRTResult ReplaceAll(uint32_t count, const HString* items);
    WinRTResult GetMany(uint32_t start, uint32_t capacity, HString* items, uint32_t* actual) const;
    // A new iterator at the first element; it holds a reference to the vector.
    WinRTResult First(HStringVectorIterator** iterator);
    const std::vector<HString>& Items() const { return m_Items; }

private:
    std::atomic<int32_t> m_References{1};
    std::vector<HString> m_Items;
};

// Walks a string vector; counted atomically so WinRT may keep it on its threads.
class HStringVectorIterator
{
public:
    explicit HStringVectorIterator(HStringVector& vector);
    ~HStringVectorIterator();
    HStringVectorIterator(const HStringVectorIterator&) = delete;
    HStringVectorIterator& operator=(const HStringVectorIterator&) = delete;

    void AddRef() { ++m_References; }
    void Release();

    // A duplicate of the element at the position; E_BOUNDS at or past the end.
    WinRTResult Current(HString* item) const;
    bool HasCurrent() const { return m_Position < m_Vector.GetSize(); }
    // Advances while below the end and reports whether an element is still there.
    bool MoveNext();
    // The vector's elements from the first, whatever the position.
    WinRTResult GetMany(uint32_t capacity, HString* items, uint32_t* actual) const;

private:
    std::atomic<int32_t> m_References{1};
    HStringVector& m_Vector;
    uint32_t m_Position = 0;
};
