-- Makes the session the GUI tests open (ardour7-lua, with the plug-in-list shim preloaded): a
-- stereo track "Master feed" with KV Lumentrope as its first plug-in, and with LMT_SESSION_TRACKS
-- at 2 a second one, "Stem feed", the same. LMT_SESSION_DIR is the new session's folder, its
-- name "lmt".
local dir = os.getenv ("LMT_SESSION_DIR")
local names = { "Master feed", "Stem feed" }
local count = math.max (1, math.min (#names, tonumber (os.getenv ("LMT_SESSION_TRACKS") or "1") or 1))

-- References to Ardour's objects stay in this function's locals, so that they are collected
-- before the session goes (Ardour 7.3 crashes when Lua lets go of a track during close_session).
local function build ()
	for i = 1, count do
		local tracks = Session:new_audio_track (2, 2, nil, 1, names[i], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
		local proc = ARDOUR.LuaAPI.new_plugin (Session, "KV Lumentrope", ARDOUR.PluginType.VST3, "")
		assert (not proc:isnil (), "plug-in not found")
		assert (tracks:front ():add_processor_by_index (proc, 0, nil, true) == 0, "plug-in not inserted")
	end
	Session:save_state ("", false, false, false, false, false)
end

assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
assert (create_session (dir, "lmt", 48000), "session not created")
build ()
collectgarbage ()
close_session ()
print ("RESULT session made")
