/*
 * Loads a VST3 bundle into this process and plays the host for one or more instances of it,
 * recording what they call. load() opens the module, takes its factory and makes instance 0; the
 * public methods then find an instance by number and pass the call on. One host object with its
 * run loop serves all instances, while each has its own handler, frame, call list and audio
 * thread. Editor timers and file descriptors are served by the JUCE message loop. Teardown runs
 * from instances through factory and registrations to the module's exit function, and only then is
 * the library closed.
 */
#include "tools/host/Vst3RunLoopHost.h"
#include "tools/host/ProcessThreads.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Takes only the SDK's declarations from the JUCE header; without it the SDK's source files would
// be compiled here as well.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <list>
#include <map>
#include <mutex>
#include <thread>

using namespace Steinberg;

namespace
{
    // A TUID is an array of 16 bytes that arrives here as a pointer, so == would compare
    // addresses. sizeof names the type, not the parameter, and so gives 16 rather than a pointer's
    // size.
    bool sameIid (const TUID a, const TUID b)     { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    // Gives null for a null object or an interface it does not have. A pointer that is returned
    // carries a reference of its own, which the caller has to release.
    template <typename Interface>
    Interface* queryFrom (FUnknown* object, const TUID iid)
    {
        Interface* result = nullptr;

        if (object == nullptr || object->queryInterface (iid, (void**) &result) != kResultOk)
            return nullptr;

        return result;
    }

    // What a processing call hands back: per parameter, the points it added. Sized before
    // processing starts, so that the audio thread allocates nothing.
    struct ParamValueQueue final : public Vst::IParamValueQueue
    {
        Vst::ParamID id = 0;
        std::vector<std::pair<int32, Vst::ParamValue>> points;

        // The room is reserved once, and clearing the points later keeps it.
        ParamValueQueue()                                   { points.reserve (64); }

        Vst::ParamID PLUGIN_API getParameterId() override  { return id; }
        int32 PLUGIN_API getPointCount() override           { return (int32) points.size(); }

        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
        {
            if (index < 0 || index >= (int32) points.size())
                return kInvalidArgument;

            offset = points[(size_t) index].first;
            value = points[(size_t) index].second;
            return kResultOk;
        }

        tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
        {
            // One more point would make the vector grow, and so allocate on the audio thread. A
            // full queue refuses it instead and leaves index alone.
            if (points.size() == points.capacity())
                return kResultFalse;

            index = (int32) points.size();
            points.emplace_back (offset, value);
            return kResultOk;
        }

        tresult PLUGIN_API queryInterface (const TUID, void** obj) override    { *obj = nullptr; return kNoInterface; }
        // The count is a constant because the queue belongs to the vector in ParameterChanges: a
        // plug-in releasing it must not delete it.
        uint32 PLUGIN_API addRef() override     { return 1000; }
        uint32 PLUGIN_API release() override    { return 1000; }
    };

    struct ParameterChanges final : public Vst::IParameterChanges
    {
        std::vector<ParamValueQueue> queues;
        // Queues below this number hold the current block's changes; those from it on are spare
        // and may still carry an old id.
        int32 used = 0;

        // The queues are built in place, so each keeps the room its constructor reserved. A copied
        // vector would not keep that spare capacity.
        explicit ParameterChanges (size_t capacity) : queues (capacity) {}

        void clear()
        {
            for (int32 i = 0; i < used; ++i)
                queues[(size_t) i].points.clear();

            used = 0;
        }

        int32 PLUGIN_API getParameterCount() override      { return used; }

        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return index >= 0 && index < used ? &queues[(size_t) index] : nullptr;
        }

        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
        {
            // A parameter has one queue per block, however often it is asked for. Ids 7, 9, 7 get
            // the indexes 0, 1, 0 and leave used at 2.
            for (int32 i = 0; i < used; ++i)
            {
                if (queues[(size_t) i].id == id)
                {
                    index = i;
                    return &queues[(size_t) i];
                }
            }

            // The vector is never enlarged, both to allocate nothing and because the plug-in holds
            // pointers into it.
            if (used == (int32) queues.size())
                return nullptr;

            index = used++;
            queues[(size_t) index].id = id;
            return &queues[(size_t) index];
        }

        tresult PLUGIN_API queryInterface (const TUID, void** obj) override    { *obj = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override     { return 1000; }
        uint32 PLUGIN_API release() override    { return 1000; }
    };

    // A state as a host keeps it: the bytes the plug-in wrote, read back from the start.
    struct BlockStream final : public IBStream
    {
        // Refers to the caller's block without copying it, so the block must outlive the stream.
        // The position is the stream's own: two streams on one block each start at 0.
        explicit BlockStream (juce::MemoryBlock& b) : block (b) {}

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            // Limits the read to what is left: with 10 bytes and position 8, a request for 4 gives
            // 2. At the end it gives 0, still with kResultOk, so a reader has to look at
            // numBytesRead.
            const auto n = (int32) juce::jlimit ((int64) 0, (int64) numBytes, (int64) block.getSize() - position);

            if (n > 0)
                std::memcpy (buffer, static_cast<const char*> (block.getData()) + position, (size_t) n);

            position += n;

            if (numBytesRead != nullptr)
                *numBytesRead = n;

            return kResultOk;
        }

        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            if (numBytes < 0)
                return kInvalidArgument;

            // Grows only when the write passes the end: 4 bytes at position 8 of 10 make it 12. A
            // write further back replaces bytes and keeps the length.
            if ((size_t) (position + numBytes) > block.getSize())
                block.setSize ((size_t) (position + numBytes));

            block.copyFrom (buffer, (size_t) position, (size_t) numBytes);
            position += numBytes;

            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;

            return kResultOk;
        }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            // Any mode other than set and current counts from the end. The limit below keeps the
            // position within the block, so no write can leave a gap.
            const auto base = mode == kIBSeekSet ? (int64) 0 : mode == kIBSeekCur ? position : (int64) block.getSize();
            position = juce::jlimit ((int64) 0, (int64) block.getSize(), base + pos);

            if (result != nullptr)
                *result = position;

            return kResultOk;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos != nullptr)
                *pos = position;

            return kResultOk;
        }

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (sameIid (queried, IBStream_iid) || sameIid (queried, FUnknown_iid))
            {
                *obj = static_cast<IBStream*> (this);
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override     { return 1000; }
        uint32 PLUGIN_API release() override    { return 1000; }

        juce::MemoryBlock& block;
        int64 position = 0;
    };
}

//==============================================================================
struct Vst3RunLoopHost::Impl  : public Vst::IHostApplication,
                                public Linux::IRunLoop
{
    // One instance of the plug-in: its component and edit controller, the component handler
    // and plug frame this host gives it (which record its calls, apart from every other
    // instance's), its editor view and its audio thread.
    struct Plugin  : public Vst::IComponentHandler,
                     public IPlugFrame
    {
        explicit Plugin (Impl& h) : host (h) {}
        // Also clears up after a make() that failed halfway, since releaseObjects() skips whatever
        // is still null.
        ~Plugin()   { releaseObjects(); }

        // Builds the instance in the order the interfaces need: component, controller, handler,
        // connection, audio processor. On false, error holds the reason and the objects made so
        // far stay for the destructor to release.
        bool make (juce::String& error)
        {
            auto* factory = host.factory;

            // Takes the first class of the audio effect category that yields a component, and
            // tries none after it.
            for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
            {
                PClassInfo info;

                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    factory->createInstance (info.cid, Vst::IComponent_iid, (void**) &component);
            }

            if (component == nullptr || component->initialize (static_cast<Vst::IHostApplication*> (&host)) != kResultOk)
            {
                error = "no audio effect";
                return false;
            }

            TUID controllerId;

            // The steps run from left to right and stop at the first that fails, so initialize()
            // is only reached with a controller in hand.
            if (component->getControllerClassId (controllerId) != kResultOk
                 || factory->createInstance (controllerId, Vst::IEditController_iid, (void**) &controller) != kResultOk
                 || controller == nullptr
                 || controller->initialize (static_cast<Vst::IHostApplication*> (&host)) != kResultOk)
            {
                error = "no edit controller";
                return false;
            }

            // As hosts do: the handler first, so that the controller has it when it connects.
            controller->setComponentHandler (this);

            // Either side may lack a connection point, and then the two are left unconnected. Both
            // queries add a reference that releaseObjects() gives back.
            componentPoint = queryFrom<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
            controllerPoint = queryFrom<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);

            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                // A connection is one way, so each side is told of the other.
                componentPoint->connect (controllerPoint);
                controllerPoint->connect (componentPoint);
            }

            // A missing processor is no failure here: the instance still has its editor and state,
            // and startProcessing() refuses it later.
            processor = queryFrom<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
            return true;
        }

        // Takes down in reverse what make() and the later calls set up. The pointers are nulled on
        // the way, so a second call finds nothing to do.
        void releaseObjects()
        {
            // The audio thread and the view both use the objects released below, so they have to
            // be gone first. Destroying a std::thread that still runs would also end the program.
            stopProcessing();
            closeEditor();

            if (controllerPoint != nullptr && componentPoint != nullptr)
            {
                // The same condition as for connecting, and done while both objects are still
                // alive.
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }

            // Loops over the addresses of the two members, so that the members themselves become
            // null and not copies of them.
            for (auto** point : { &controllerPoint, &componentPoint })
            {
                if (*point != nullptr)
                    (*point)->release();

                *point = nullptr;
            }

            if (controller != nullptr)
            {
                // The handler is this object, which is about to go, so the controller must not
                // keep a pointer to it.
                controller->setComponentHandler (nullptr);
                controller->terminate();
                controller->release();
                controller = nullptr;
            }

            if (processor != nullptr)
                processor->release();

            processor = nullptr;

            if (component != nullptr)
            {
                component->terminate();
                component->release();
                component = nullptr;
            }
        }

        //==============================================================================
        bool startProcessing (double sampleRate, int blockSize)
        {
            // A joinable thread means processing already runs. Another rate or block size needs
            // stopProcessing() first.
            if (processor == nullptr || audioThread.joinable())
                return false;

            // VST3 wants the setup while the component is inactive, hence before setActive().
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };

            if (processor->setupProcessing (setup) != kResultOk)
                return false;

            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

            if (component->setActive (true) != kResultOk)
                return false;

            // The answer is not looked at, since a plug-in may well return kNotImplemented here.
            processor->setProcessing (true);

            // Four channels lie end to end: two in, then two out. A block size of 512 makes 2048
            // samples, with channels at 0, 512, 1024 and 1536. The inputs start as silence, and
            // this host writes nothing into them.
            samples.assign ((size_t) blockSize * 4, 0.0f);
            // One queue per parameter, so that all of them can change in one block without running
            // out.
            outputChanges = std::make_unique<ParameterChanges> ((size_t) juce::jmax (1, controller->getParameterCount()));
            // Nothing is added to this one; the plug-in gets a valid but empty list of changes.
            inputChanges = std::make_unique<ParameterChanges> (1);
            // Set before the thread starts, or its loop might read false and end at once.
            processing = true;

            // The thread works on this object's members, so the object must neither move nor go
            // before the thread is joined. The buses and the process data live on the thread's own
            // stack and are filled in once for all blocks.
            audioThread = std::thread ([this, sampleRate, blockSize]
            {
                Vst::Sample32* in[] { samples.data(), samples.data() + blockSize };
                Vst::Sample32* out[] { samples.data() + 2 * blockSize, samples.data() + 3 * blockSize };
                Vst::AudioBusBuffers inputBus, outputBus;
                inputBus.numChannels = outputBus.numChannels = 2;
                inputBus.channelBuffers32 = in;
                outputBus.channelBuffers32 = out;

                Vst::ProcessData data;
                data.processMode = Vst::kRealtime;
                data.symbolicSampleSize = Vst::kSample32;
                data.numSamples = blockSize;
                data.numInputs = data.numOutputs = 1;
                data.inputs = &inputBus;
                data.outputs = &outputBus;
                data.inputParameterChanges = inputChanges.get();
                data.outputParameterChanges = outputChanges.get();

                // The real length of a block: 512 samples at 48000 Hz are about 10.67 ms.
                const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
                auto next = std::chrono::steady_clock::now();

                while (processing.load())
                {
                    // Without this the points of the block before would be recorded again, and the
                    // queues would fill up.
                    outputChanges->clear();
                    processor->process (data);

                    for (int32 i = 0; i < outputChanges->used; ++i)
                    {
                        auto& queue = outputChanges->queues[(size_t) i];

                        // A plug-in may ask for a queue and add no point to it. Of several points
                        // only the last is recorded, the value the parameter has at the end of the
                        // block.
                        if (! queue.points.empty())
                            record (Call::Kind::outputChange, queue.id, queue.points.back().second);
                    }

                    // Counts on from the last deadline rather than from now, so small delays do
                    // not add up. After a late block the next sleeps return at once until the time
                    // is caught up.
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
                    std::this_thread::sleep_until (next);
                }
            });

            return true;
        }

        void stopProcessing()
        {
            if (! audioThread.joinable())
                return;

            // The thread looks at the flag once per block, so join() waits for about one block at
            // most, if the plug-in's process() returns. Only then is the processor switched off,
            // in the reverse order of the start.
            processing = false;
            audioThread.join();
            processor->setProcessing (false);
            component->setActive (false);
        }

        bool openEditor (unsigned long parentWindow, int& width, int& height)
        {
            // An instance has one view at a time. When opening fails, width and height keep the
            // caller's values.
            closeEditor();

            if (controller == nullptr)
                return false;

            view = controller->createView (Vst::ViewType::kEditor);

            if (view == nullptr)
                return false;

            ViewRect rect;

            // The frame is given before attached(), because a plug-in may ask it for the run loop
            // or a resize while it attaches.
            if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue
                 || view->setFrame (this) != kResultOk
                 || view->attached ((void*) (juce::pointer_sized_uint) parentWindow, kPlatformTypeX11EmbedWindowID) != kResultOk
                 || view->getSize (&rect) != kResultOk)
            {
                closeEditor();
                return false;
            }

            attached = true;
            width = rect.getWidth();
            height = rect.getHeight();
            return true;
        }

        void closeEditor()
        {
            if (view == nullptr)
                return;

            if (attached)
                view->removed();

            // The frame is this object, and the view may outlive the release below if something
            // else holds it.
            view->setFrame (nullptr);
            view->release();
            view = nullptr;
            attached = false;
        }

        // As a host saves a session: the component's state.
        juce::MemoryBlock getState()
        {
            juce::MemoryBlock block;
            BlockStream stream (block);

            // A component that fails gives an empty block, the same as one that wrote nothing.
            if (component == nullptr || component->getState (&stream) != kResultOk)
                return {};

            return block;
        }

        // As a host opens a session: the component's state, then the same bytes to the controller.
        bool setState (const juce::MemoryBlock& state)
        {
            if (component == nullptr || controller == nullptr)
                return false;

            // The stream needs a block it may write to, and the caller's is const. Both streams
            // below read this copy, each from its start.
            auto copy = state;
            BlockStream forComponent (copy);
            // Held across both state calls, so that a restart request from another thread waits in
            // restartComponent(). The thread id is set under it, so two callers cannot overwrite
            // each other's.
            const std::lock_guard<std::mutex> held (stateLock);
            stateCallThread = std::this_thread::get_id();
            // Clears the id on each way out, the early return included. It is destroyed before the
            // lock, so the id is gone by the time a waiting thread gets in.
            const juce::ScopeGuard stateCallEnds { [this] { stateCallThread = std::thread::id(); } };

            if (component->setState (&forComponent) != kResultOk)
                return false;

            // Controllers that keep no state of their own answer kNotImplemented, as JUCE's does.
            BlockStream forController (copy);
            controller->setComponentState (&forController);
            return true;
        }

        std::vector<Call> takeCalls()
        {
            // Swapping empties the list under a short lock, so a call is handed out once and the
            // recording threads hardly wait.
            const std::lock_guard<std::mutex> sl (callLock);
            std::vector<Call> taken;
            taken.swap (calls);
            return taken;
        }

        //==============================================================================
        // IComponentHandler
        tresult PLUGIN_API beginEdit (Vst::ParamID id) override                        { record (Call::Kind::beginEdit, id, 0.0); return kResultOk; }
        // Only this one has a value to pass on; begin and end are recorded with 0.0.
        tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override   { record (Call::Kind::performEdit, id, v); return kResultOk; }
        tresult PLUGIN_API endEdit (Vst::ParamID id) override                          { record (Call::Kind::endEdit, id, 0.0); return kResultOk; }
        // As Ardour 7.3 does: the lock held across the state calls is taken here too. A request
        // made inside those calls on their own thread is recorded as such (where Ardour would
        // wait for itself); one from another thread waits until they have returned.
        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            if (stateCallThread.load() == std::this_thread::get_id())
            {
                // The flags travel in the value field, with 0 for the parameter since the request
                // names none. Locking here would deadlock, as this thread already holds stateLock
                // and the mutex is not recursive.
                record (Call::Kind::restartComponent, 0, (double) flags);
                return kResultOk;
            }

            const std::lock_guard<std::mutex> held (stateLock);
            // Recorded after the wait, so its time and its place in the list come after the state
            // calls.
            record (Call::Kind::restartComponent, 0, (double) flags);
            return kResultOk;
        }

        // What the host reads back, as hosts do once a state call has returned.
        double getParamNormalized (Vst::ParamID id)
        {
            // Normalised values lie in 0 to 1, so -1 can only mean that there is no controller.
            return controller != nullptr ? controller->getParamNormalized (id) : -1.0;
        }

        // IPlugFrame: the window follows whatever size the view asks for.
        tresult PLUGIN_API resizeView (IPlugView* resized, ViewRect* newSize) override
        {
            // The view is told its new size inside its own request, and its answer is the result.
            return resized != nullptr && newSize != nullptr ? resized->onSize (newSize) : kInvalidArgument;
        }

        // FUnknown: the handler and the frame answer for the host too (the host application
        // and its run loop, as some hosts offer them there).
        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            // Both bases derive from FUnknown, so one has to be chosen for it. The casts also move
            // the pointer to the base asked for; a plain this in a void* could lead to the wrong
            // function table.
            if (sameIid (queried, Vst::IComponentHandler_iid) || sameIid (queried, FUnknown_iid))
                *obj = static_cast<Vst::IComponentHandler*> (this);
            else if (sameIid (queried, IPlugFrame_iid))
                *obj = static_cast<IPlugFrame*> (this);
            else
                return host.queryInterface (queried, obj);

            return kResultOk;
        }

        uint32 PLUGIN_API addRef() override     { return 1000; }
        uint32 PLUGIN_API release() override    { return 1000; }

        // Called from the message thread, the audio thread and whatever thread a plug-in uses.
        // What concerns the calling thread is worked out before the lock, and the order of the
        // list is the order in which the lock was gained.
        void record (Call::Kind kind, Vst::ParamID id, double value)
        {
            const auto onHostThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            const auto insideStateCall = stateCallThread.load() == std::this_thread::get_id();
            const std::lock_guard<std::mutex> sl (callLock);
            calls.push_back ({ kind, (unsigned int) id, value, onHostThread, juce::Time::getMillisecondCounter(), insideStateCall });
        }

        Impl& host;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        IPlugView* view = nullptr;
        bool attached = false;

        // Guards calls alone. restartComponent() takes it while holding stateLock, so code that
        // holds this one must not go on to take stateLock, or two threads could block each other.
        std::mutex callLock;
        std::vector<Call> calls;
        // An empty id belongs to no running thread, so outside the state calls the comparison is
        // false for everyone.
        std::atomic<std::thread::id> stateCallThread {};
        std::mutex stateLock;

        std::thread audioThread;
        // Atomic because one thread clears it while the audio thread reads it.
        std::atomic<bool> processing { false };
        std::vector<float> samples;
        std::unique_ptr<ParameterChanges> inputChanges, outputChanges;
    };

    explicit Impl (RunLoopOffer o) : offer (o) {}

    ~Impl()
    {
        unload();
    }

    void unload()
    {
        // The instances, the factory and the exit function are all code of the module, so they
        // must be finished with before it is closed.
        releaseAll();

        if (module != nullptr)
            dlclose (module);

        module = nullptr;
    }

    void releaseAll()
    {
        // Goes first, while the factory and the run loop still stand: a plug-in may unregister its
        // timers and handlers as it is destroyed.
        plugins.clear();

        if (factory != nullptr)
            factory->release();

        factory = nullptr;
        // Whatever the plug-in left registered is dropped before the module goes, or the message
        // loop would call handlers whose code is no longer there.
        timers.clear();

        for (auto& fd : fdHandlers)
            juce::LinuxEventLoop::unregisterFdCallback (fd.first);

        fdHandlers.clear();

        // Nulled after the call, so a release() followed by unload() runs the exit function once.
        if (moduleExit != nullptr)
            moduleExit();

        moduleExit = nullptr;
    }

    bool load (const juce::String& bundlePath, juce::String& error)
    {
        const auto bundle = juce::File (bundlePath);
        // For a bundle called Name.vst3 this is Name.vst3/Contents/x86_64-linux/Name.so.
        const auto binary = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        // RTLD_NOW makes a missing symbol fail here with a message instead of at some later call.
        // RTLD_LOCAL keeps the module's symbols from serving libraries loaded after it.
        auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = "cannot open " + binary.getFullPathName() + ": " + juce::String (dlerror());
            return false;
        }

        // Kept before the checks below, so that unload() also closes a module that turns out to be
        // unusable.
        module = handle;
        binaryFileName = binary.getFileName();

        using EntryFn = bool (*) (void*);
        using FactoryFn = IPluginFactory* (*)();
        auto moduleEntry = (EntryFn) dlsym (handle, "ModuleEntry");
        moduleExit = (ExitFn) dlsym (handle, "ModuleExit");
        auto getFactory = (FactoryFn) dlsym (handle, "GetPluginFactory");

        // The entry function is run last, once both functions it needs beside it are known to
        // exist.
        if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (handle))
        {
            error = "not a VST3 module";
            // The module was not entered, so its exit function must not be called on release.
            moduleExit = nullptr;
            return false;
        }

        factory = getFactory();

        if (factory == nullptr)
        {
            error = "no factory";
            return false;
        }

        // Hosts that do not know of the run loop offer none, not even as a component handler.
        if (auto* factory3 = queryFrom<IPluginFactory3> (factory, IPluginFactory3_iid))
        {
            // Only a factory with the third version of the interface can take the context. With an
            // older one the instances still get the host through initialize().
            factory3->setHostContext (static_cast<Vst::IHostApplication*> (this));
            factory3->release();
        }

        return addInstance (error) == 0;
    }

    int addInstance (juce::String& error)
    {
        if (factory == nullptr)
        {
            error = "no module loaded";
            return -1;
        }

        auto plugin = std::make_unique<Plugin> (*this);

        if (! plugin->make (error))
            return -1;

        // Each instance has its own heap block, so its address stays when the vector grows. The
        // controller, the view and the audio thread all hold that address.
        plugins.push_back (std::move (plugin));
        return (int) plugins.size() - 1;
    }

    // The instance of that number; null for one that was released or never made.
    Plugin* plugin (int index) const
    {
        return juce::isPositiveAndBelow (index, (int) plugins.size()) ? plugins[(size_t) index].get() : nullptr;
    }

    juce::int64 findParameterId (const juce::String& title) const
    {
        // The title must match exactly, and the first of several equal ones wins. Ids are unsigned
        // 32-bit numbers, so -1 in 64 bits is none of them.
        for (auto& p : parameters())
            if (p.second == title)
                return (juce::int64) p.first;

        return -1;
    }

    std::vector<std::pair<Vst::ParamID, juce::String>> parameters() const
    {
        std::vector<std::pair<Vst::ParamID, juce::String>> result;
        Vst::IEditController* controller = nullptr;

        // Any live instance will do as the source, so titles can still be read after instance 0
        // was released. With none left the list is empty.
        for (auto& p : plugins)
            if (p != nullptr && p->controller != nullptr && controller == nullptr)
                controller = p->controller;

        for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info;

            // An entry the controller does not describe is left out, so a place in the result need
            // not be the parameter's index.
            if (controller->getParameterInfo (i, info) == kResultOk)
                result.emplace_back (info.id, juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title)));
        }

        return result;
    }

    //==============================================================================
    // IHostApplication
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const juce::String hostName ("lmt_host");
        std::memset (name, 0, sizeof (Vst::String128));
        // The limit is in bytes: String128 holds 128 units of two bytes, and the last unit stays
        // zero as the terminator.
        hostName.copyToUTF16 ((juce::CharPointer_UTF16::CharType*) name, sizeof (Vst::String128) - 2);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        // Plug-ins ask here for message and attribute list objects; this host makes none.
        return kNotImplemented;
    }

    // IRunLoop: serviced by this program's message loop
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        // Makes an empty list for a descriptor not seen before. Empty therefore means that no
        // callback is registered yet, and several handlers of one descriptor share a single
        // callback.
        auto& handlers = fdHandlers[fd];

        if (handlers.empty())
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
            {
                // The list is looked up at each event, so handlers added later are reached through
                // the same callback.
                for (auto* h : fdHandlers[ready])
                    h->onFDIsSet (ready);
            });

        handlers.push_back (handler);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // One handler may be registered for several descriptors, and it is taken off all of them.
        // A descriptor's callback goes with its last handler.
        for (auto it = fdHandlers.begin(); it != fdHandlers.end();)
        {
            it->second.erase (std::remove (it->second.begin(), it->second.end(), handler), it->second.end());

            if (it->second.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                // Erasing makes the iterator invalid, so the loop goes on from the one erase()
                // returns.
                it = fdHandlers.erase (it);
            }
            else
            {
                ++it;
            }
        }

        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        if (handler == nullptr || ms == 0)
            return kInvalidArgument;

        // A caller starts its timer as it is built and can be neither copied nor moved. A list
        // builds it in place and never shifts it.
        timers.emplace_back (handler, (int) ms);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        // Removes all timers of that handler; destroying an entry stops it. An unknown handler is
        // no error.
        timers.remove_if ([handler] (const TimerCaller& t) { return t.handler == handler; });
        return kResultOk;
    }

    // FUnknown: one object that lives as long as the host, so no counting. The first
    // instance's handler and frame answer through the host as well, as they always did.
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (sameIid (queried, Vst::IHostApplication_iid) || sameIid (queried, FUnknown_iid))
            *obj = static_cast<Vst::IHostApplication*> (this);
        else if (sameIid (queried, Linux::IRunLoop_iid) && offer == RunLoopOffer::throughHostContext)
        {
            // Set only when the run loop is really handed out. A query this host turns down leaves
            // it false.
            runLoopQueried = true;
            *obj = static_cast<Linux::IRunLoop*> (this);
        }
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override     { return 1000; }
    uint32 PLUGIN_API release() override    { return 1000; }

    //==============================================================================
    struct TimerCaller  : private juce::Timer
    {
        // The ticks arrive on the message thread, and the handler must stay alive until it is
        // unregistered.
        TimerCaller (Linux::ITimerHandler* h, int ms) : handler (h)     { startTimer (ms); }
        ~TimerCaller() override                                         { stopTimer(); }
        void timerCallback() override                                   { handler->onTimer(); }

        Linux::ITimerHandler* handler;
    };

    using ExitFn = bool (*)();

    const RunLoopOffer offer;
    void* module = nullptr;
    juce::String binaryFileName;
    ExitFn moduleExit = nullptr;
    IPluginFactory* factory = nullptr;
    // A released instance leaves a null in its place, so the others keep their numbers: without
    // instance 0, number 1 is still number 1.
    std::vector<std::unique_ptr<Plugin>> plugins;

    std::list<TimerCaller> timers;
    // A descriptor has an entry, and a callback in the event loop, as long as at least one handler
    // wants it.
    std::map<int, std::vector<Linux::IEventHandler*>> fdHandlers;
    bool runLoopQueried = false;
};

//==============================================================================
Vst3RunLoopHost::Vst3RunLoopHost (RunLoopOffer offer) : impl (std::make_unique<Impl> (offer)) {}
// Defaulted here because the unique_ptr needs the complete Impl to delete it.
Vst3RunLoopHost::~Vst3RunLoopHost() = default;

bool Vst3RunLoopHost::load (const juce::String& bundlePath, juce::String& error)   { return impl->load (bundlePath, error); }
int Vst3RunLoopHost::addInstance (juce::String& error)                             { return impl->addInstance (error); }

juce::String Vst3RunLoopHost::getParameterTitle (unsigned int id) const
{
    // Asks the controller for the whole list on each call. An unknown id gives an empty title.
    for (auto& p : impl->parameters())
        if (p.first == id)
            return p.second;

    return {};
}

bool Vst3RunLoopHost::openEditor (int instance, unsigned long parentWindow, int& width, int& height)
{
    auto* p = impl->plugin (instance);
    return p != nullptr && p->openEditor (parentWindow, width, height);
}

void Vst3RunLoopHost::closeEditor (int instance)
{
    if (auto* p = impl->plugin (instance))
        p->closeEditor();
}

std::vector<Vst3RunLoopHost::Call> Vst3RunLoopHost::takeCalls (int instance)
{
    auto* p = impl->plugin (instance);
    // The calls are stored in the instance and go with it, so they have to be taken before it is
    // released.
    return p != nullptr ? p->takeCalls() : std::vector<Call>();
}

bool Vst3RunLoopHost::startProcessing (int instance, double sampleRate, int blockSize)
{
    auto* p = impl->plugin (instance);
    return p != nullptr && p->startProcessing (sampleRate, blockSize);
}

void Vst3RunLoopHost::stopProcessing (int instance)
{
    if (auto* p = impl->plugin (instance))
        p->stopProcessing();
}

juce::MemoryBlock Vst3RunLoopHost::getState (int instance)
{
    auto* p = impl->plugin (instance);
    return p != nullptr ? p->getState() : juce::MemoryBlock();
}

bool Vst3RunLoopHost::setState (int instance, const juce::MemoryBlock& state)
{
    auto* p = impl->plugin (instance);
    return p != nullptr && p->setState (state);
}

double Vst3RunLoopHost::getParamNormalized (int instance, unsigned int parameterId)
{
    auto* p = impl->plugin (instance);
    return p != nullptr ? p->getParamNormalized (parameterId) : -1.0;
}

void Vst3RunLoopHost::releaseInstance (int instance)
{
    if (impl->plugin (instance) != nullptr)
        impl->plugins[(size_t) instance].reset();
}

bool Vst3RunLoopHost::wasRunLoopQueried() const                                    { return impl->runLoopQueried; }
juce::int64 Vst3RunLoopHost::findParameterId (const juce::String& title) const     { return impl->findParameterId (title); }
// Leaves the library open, so threads of the module that are still ending have their code.
void Vst3RunLoopHost::release()                                                    { impl->releaseAll(); }
void Vst3RunLoopHost::unload()                                                     { impl->unload(); }
juce::String Vst3RunLoopHost::getBinaryFileName() const                            { return impl->binaryFileName; }

Vst3RunLoopHost::Leftovers Vst3RunLoopHost::unloadOnceThreadsEnded (const std::set<int>& threadsBefore,
                                                                    const std::function<void (int)>& waitMs)
{
    Leftovers leftovers;
    // Looked at before unloading, so the instances should have been released by now: a thread they
    // still run counts as left over. The wait lets slow ones finish.
    leftovers.threads = ProcessThreads::leftSince (threadsBefore, waitMs);

    // With a thread left the module stays open, since closing it could take away the code that
    // thread is running.
    if (leftovers.threads.isEmpty())
    {
        const auto binary = getBinaryFileName();
        unload();
        // Gives the message loop half a second without the module before the mapping is looked up.
        waitMs (500);
        leftovers.moduleMapped = ProcessThreads::isMapped (binary);
    }

    return leftovers;
}
