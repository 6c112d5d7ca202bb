-- What the headless Ardour sessions share (ardour7-lua, with the plug-in-list shim and the unit
-- stand-in preloaded by headless.sh). A script beside this file loads it with
--   local lmt = dofile ((debug.getinfo (1, "S").source:match ("^@(.*)/") or ".") .. "/headless.lua")
--
-- Functions that take Ardour's objects keep them in their own locals only, so that they are
-- collected before the session goes: Ardour 7.3 crashes when Lua lets go of a track while the
-- session is being destroyed.

local lmt = {}

-- Waits while Ardour runs; the preloaded shim services the UI run loop meanwhile.
function lmt.wait (seconds)
	ARDOUR.LuaAPI.wait_for_process_callback (1, math.floor (seconds * 1000))
end

-- A line the runner checks.
function lmt.result (line) print ("RESULT " .. line); io.stdout:flush () end

-- A new stereo track "Master feed" with the plug-in as its first processor: that processor.
function lmt.addPlugin ()
	local tracks = Session:new_audio_track (2, 2, nil, 1, "Master feed", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, "KV Lumentrope", ARDOUR.PluginType.VST3, "")
	assert (not proc:isnil (), "plug-in not found")
	assert (tracks:front ():add_processor_by_index (proc, 0, nil, true) == 0, "plug-in not inserted")
	return proc
end

-- The index of the plug-in's parameter with that name, or -1.
function lmt.findParameter (plugin, name)
	for i = 0, plugin:parameter_count () - 1 do
		local _, ok = plugin:nth_parameter (i, true)
		if ok and plugin:parameter_label (i) == name then return i end
	end
	return -1
end

-- The automation control of the plug-in's parameter at that index.
function lmt.controlOf (proc, param)
	return proc:to_insert ():to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, param), false)
end

-- Calls fn with the first plug-in of each track of the reopened session.
function lmt.eachReopenedPlugin (fn)
	for r in Session:get_routes ():iter () do
		if not r:to_track ():isnil () then
			local proc = r:nth_plugin (0)
			assert (not proc:isnil (), "plug-in missing after reopening")
			fn (proc)
		end
	end
end

-- A new session "lmt" in LMT_SESSION_DIR (new, empty) on the Dummy backend, in which make runs
-- (and saves it); then the session is closed, reopened, reread runs in it, it is closed again,
-- and "done" is the last result.
function lmt.run (make, reread)
	local dir = os.getenv ("LMT_SESSION_DIR")
	assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
	assert (create_session (dir, "lmt", 48000), "session not created")
	make ()
	collectgarbage ()
	close_session ()

	assert (load_session (dir, "lmt"), "session did not reopen")
	reread ()
	collectgarbage ()
	close_session ()
	lmt.result ("done")
end

return lmt
