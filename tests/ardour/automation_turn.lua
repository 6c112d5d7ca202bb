-- Headless Ardour session: the plug-in on a stereo track with a (stand-in) unit attached, one
-- parameter's automation in the mode given by LMT_AUTOMATION_MODE (Touch, Write, Latch, Off),
-- transport rolling, the unit's knob turned twice 250 ms apart through the control FIFO. Then
-- the automation list is printed, the session saved, closed, reopened and printed again.
--
-- Environment: LMT_SESSION_DIR (new, empty), LMT_UNIT_STUB_CONTROL (the FIFO),
-- LMT_AUTOMATION_MODE, LMT_PARAMETER (name, default "EQ1 L gain"), LMT_KNOB_BYTE and
-- LMT_KNOB_STEPS (comma separated raw steps, default "135,145").
-- Lines starting with "RESULT " are what the runner checks.

local lmt = dofile ((debug.getinfo (1, "S").source:match ("^@(.*)/") or ".") .. "/headless.lua")
local wait, result = lmt.wait, lmt.result

local fifo = os.getenv ("LMT_UNIT_STUB_CONTROL")
local modeName = os.getenv ("LMT_AUTOMATION_MODE") or "Touch"
local paramName = os.getenv ("LMT_PARAMETER") or "EQ1 L gain"
local knobByte = os.getenv ("LMT_KNOB_BYTE") or "11"
local steps = os.getenv ("LMT_KNOB_STEPS") or "135,145"

local function send (command)
	local f = assert (io.open (fifo, "w"))
	f:write (command .. "\n")
	f:close ()
end

local modes = { Off = ARDOUR.AutoState.Off, Touch = ARDOUR.AutoState.Touch, Write = ARDOUR.AutoState.Write,
                Latch = ARDOUR.AutoState.Latch, Play = ARDOUR.AutoState.Play }

local function findParameter (proc)
	return lmt.findParameter (proc:to_insert ():plugin (0), paramName)
end

local function listOf (proc, param)
	local al = ARDOUR.LuaAPI.plugin_automation (proc, param)
	local line = {}
	for ev in al:list ():events ():iter () do
		line[#line + 1] = string.format ("%.3f:%.4f", ev.when:samples () / 48000, ev.value)
	end
	return table.concat (line, " ")
end

-- Each phase keeps its references to Ardour's objects in locals of its own function (see
-- headless.lua).
local function record ()
	local proc = lmt.addPlugin ()

	local param = findParameter (proc)
	assert (param >= 0, "no parameter named " .. paramName)
	result ("parameter " .. paramName .. " at " .. param)

	-- The plug-in looks for its unit once a second.
	wait (3)

	local ac = lmt.controlOf (proc, param)
	assert (not ac:isnil ())
	result (string.format ("value before %.4f", ac:get_value ()))
	ac:set_automation_state (modes[modeName])
	local al = ARDOUR.LuaAPI.plugin_automation (proc, param)

	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait (1.5)

	local first = true
	for step in string.gmatch (steps, "[^,]+") do
		if not first then
			wait (0.25)
			-- Inside one touch, the second change must find the first one's touch still open.
			result ("touching before next step " .. tostring (al:touching ()))
		end
		first = false
		send ("knob " .. knobByte .. " " .. step)
	end

	wait (2)
	result ("touching after turn " .. tostring (al:touching ()))
	result (string.format ("value after turn %.4f", ac:get_value ()))
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait (1)

	result ("list " .. listOf (proc, param))
	Session:save_state ("", false, false, false, false, false)
end

local function reread ()
	lmt.eachReopenedPlugin (function (proc)
		result ("reopened " .. listOf (proc, findParameter (proc)))
	end)
end

lmt.run (record, reread)
