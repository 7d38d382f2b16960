#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/OnlineServices/Cloud/CloudResponseHeaders.h"

class WWW;
class CloudRequestHandler;

// Told when a handler completes (on the main thread).
class CloudRequestListener
{
public:
    virtual void OnRequestDone(CloudRequestHandler& handler) = 0;

protected:
    ~CloudRequestListener() = default;
};

// What a cloud request does with its answer: takes the body, then is told
// whether the request succeeded. The base keeps nothing.
class CloudRequestHandler
{
public:
    virtual ~CloudRequestHandler() = default;
    // Bytes accepted.
    virtual size_t ReceiveData(const void* data, size_t size)
    {
        (void)data;
        return size;
    }
    virtual void SetContentLength(size_t length) { (void)length; }
    virtual void OnDone() { Complete(kDoneFlag); }
    virtual void OnFailed() { Complete(kDoneFlag | kErrorFlag); }
    virtual bool IsDone() const { return (m_Status & kDoneFlag) != 0; }
    virtual bool IsError() const { return (m_Status & kErrorFlag) != 0; }
    virtual void ClearDone() { m_Status = 0; }
    virtual bool OpenTarget(const String& path)
    {
        (void)path;
        return false;
    }

    // 1 after success, 257 after failure, 0 after ClearDone.
    uint32_t GetStatus() const { return m_Status; }
    void SetListener(CloudRequestListener* listener) { m_Listener = listener; }

protected:
    static constexpr uint32_t kDoneFlag = 1;
    static constexpr uint32_t kErrorFlag = 0x100;

    void Complete(uint32_t status)
    {
        m_Status = status;
        if (m_Listener != nullptr)
            m_Listener->OnRequestDone(*this);
    }

    uint32_t m_Status = 0;
    CloudRequestListener* m_Listener = nullptr;
};

// A small HTTP request of the cloud services performed by one legacy
// download and polled on the main thread. Upload data makes it a POST; the
// bytes are the caller's and must live until the request is done.
class CloudWebRequest
{
public:
    enum Status
    {
        kPending = 0,
        kSucceeded = 1,
        kFailed = 2,
    };

    CloudWebRequest() = default;
    virtual ~CloudWebRequest();
    CloudWebRequest(const CloudWebRequest&) = delete;
    CloudWebRequest& operator=(const CloudWebRequest&) = delete;

    virtual void SetURL(const String& url) { m_URL = url; }
    virtual void SetUploadData(const void* data, uint32_t length)
    {
        m_UploadData = data;
        m_UploadLength = length;
    }
    // Forgets the answer, releases the download and clears the handler.
    virtual void Reset();
    // Starts a download; false when none could be made.
    virtual bool Send();
    virtual bool IsDone() const;
    virtual bool NeedsPoll() const { return true; }
    // Once the download ended: the answer is read, the body handed over and
    // the handler completed.
    virtual void Poll();
    virtual int GetResponseCode();
    virtual void SetHandler(CloudRequestHandler* handler) { m_Handler = handler; }
    virtual void SetRequestHeader(const String& name, const String& value) { m_RequestHeaders[name] = value; }
    virtual const String* GetRequestHeader(const String& name) const;
    // The exact name first, then its upper-case form.
    virtual const String* GetResponseHeader(const String& name);
    CloudHeaderMap& RequestHeaders() { return m_RequestHeaders; }
    CloudHeaderMap& ResponseHeaders();

    const String& GetURL() const { return m_URL; }
    int GetStatus() const { return m_Status; }
    CloudRequestHandler* GetHandler() const { return m_Handler; }

private:
    void Finalize();
    void ReleaseDownload();

    String m_URL;
    const void* m_UploadData = nullptr;
    uint32_t m_UploadLength = 0;
    CloudRequestHandler* m_Handler = nullptr;
    WWW* m_Request = nullptr;
    int m_ResponseCode = 0;
    int m_Status = kPending;
    CloudHeaderMap m_RequestHeaders;
    CloudHeaderMap m_ResponseHeaders;
};
