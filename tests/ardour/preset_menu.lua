-- Headless Ardour session: a preset saved by Ardour (a .vstpreset) and chosen again through
-- Ardour's own preset API, as its plug-in window's preset list does, while the transport is
-- stopped and while it rolls, with a (stand-in) unit attached. Each choice must return, and
-- Ardour must then show the preset's values. Then the session is saved, reopened and read.
--
-- Environment: LMT_SESSION_DIR (new, empty). Lines starting with "RESULT " are what the runner
-- checks.

local lmt = dofile ((debug.getinfo (1, "S").source:match ("^@(.*)/") or ".") .. "/headless.lua")
local wait, result, controlOf = lmt.wait, lmt.result, lmt.controlOf

-- Two parameters with values of their own in the preset (normalised, as Ardour shows them):
-- EQ1 L gain at +1.0 dB, and EQ3 L frequency at steps 64 and 191 of its 256.
local names = { "EQ1 L gain", "EQ3 L frequency" }
local saved = { 0.5400, 64 / 255 }
local other = { 0.5800, 191 / 255 }

local function values (proc, params)
	local line = {}
	for k, p in ipairs (params) do
		line[#line + 1] = string.format ("%.4f", controlOf (proc, p):get_value ())
	end
	return table.concat (line, " ")
end

local function setAll (proc, params, v)
	for k, p in ipairs (params) do
		controlOf (proc, p):set_value (v[k], PBD.GroupControlDisposition.NoGroup)
	end
end

local function choose (proc, plugin, params, label, state)
	setAll (proc, params, other)
	wait (0.5)
	result (state .. " before " .. values (proc, params))

	local preset = plugin:preset_by_label ("LMT preset")
	assert (preset, "preset not listed")
	result (state .. " choosing")
	local ok = plugin:load_preset (preset)
	result (state .. " returned " .. tostring (ok))

	-- The host hears that every value changed once its call has returned.
	wait (1)
	result (state .. " after " .. values (proc, params))
	-- A snapshot of the session (not switched to) records whether Ardour counts a value as
	-- changed since the preset.
	Session:save_state (state, false, false, false, false, false)
end

local function session ()
	local proc = lmt.addPlugin ()
	local plugin = proc:to_insert ():plugin (0)

	local params = {}
	for k, name in ipairs (names) do
		params[k] = lmt.findParameter (plugin, name)
		assert (params[k] >= 0, "no parameter named " .. name)
	end

	-- The plug-in looks for its unit once a second.
	wait (3)

	setAll (proc, params, saved)
	wait (0.5)
	result ("saved values " .. values (proc, params))
	local record = plugin:save_preset ("LMT preset")
	result ("preset uri " .. tostring (record.uri))

	choose (proc, plugin, params, "LMT preset", "stopped")

	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait (1)
	result ("rolling " .. tostring (Session:transport_rolling ()))
	choose (proc, plugin, params, "LMT preset", "rolling")
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait (1)

	Session:save_state ("", false, false, false, false, false)
end

local function reread ()
	lmt.eachReopenedPlugin (function (proc)
		local plugin = proc:to_insert ():plugin (0)
		local params = {}
		for k, name in ipairs (names) do params[k] = lmt.findParameter (plugin, name) end
		wait (1)
		result ("reopened " .. values (proc, params))
	end)
end

lmt.run (session, reread)
