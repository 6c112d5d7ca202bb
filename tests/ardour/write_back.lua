-- Headless Ardour session: the plug-in on a stereo track with a (stand-in) unit attached. Round
-- after round the unit's EQ1 L gain knob is turned to a value, Ardour writes another value to the
-- parameter and then, after LMT_WRITE_BACK_MS (comma separated, one round each), the knob's value
-- again, with the transport stopped, then rolling. Where the write back comes a second or more
-- later, the unit's reports are dumped halfway (the other value must have reached the unit);
-- after each round they are dumped again and Ardour's value printed: both must be on Ardour's
-- last write. Then the session is saved, closed and reopened. (A deactivated plug-in is left
-- out: Ardour 7.3 passes it no value at all until it is activated again.)
--
-- Environment: LMT_SESSION_DIR (new, empty), LMT_UNIT_STUB_CONTROL (the FIFO), LMT_WORK_DIR (the
-- dumps go there), LMT_WRITE_BACK_MS. Lines starting with "RESULT " are what the runner checks.

local lmt = dofile ((debug.getinfo (1, "S").source:match ("^@(.*)/") or ".") .. "/headless.lua")
local wait, result = lmt.wait, lmt.result

local fifo = os.getenv ("LMT_UNIT_STUB_CONTROL")
local work = os.getenv ("LMT_WORK_DIR")
local delays = os.getenv ("LMT_WRITE_BACK_MS") or "0,50,1000"

local function send (command)
	local f = assert (io.open (fifo, "w"))
	f:write (command .. "\n")
	f:close ()
end

-- Knob steps 135 and 145 of EQ1 L gain are +1.0 and +2.0 dB: normalised 0.54 and 0.58; the
-- other write, 0.30, is step 75 (-5.0 dB).
local steps = { { raw = 135, value = 0.54 }, { raw = 145, value = 0.58 } }
local other = 0.30

local function rounds ()
	local proc = lmt.addPlugin ()
	local param = lmt.findParameter (proc:to_insert ():plugin (0), "EQ1 L gain")
	assert (param >= 0, "no parameter named EQ1 L gain")
	local ac = lmt.controlOf (proc, param)
	assert (not ac:isnil ())

	-- The plug-in looks for its unit once a second.
	wait (3)

	local n = 0
	for _, way in ipairs ({ "stopped", "rolling" }) do
		if way == "rolling" then
			Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
		end
		wait (1)

		for delay in string.gmatch (delays, "[^,]+") do
			n = n + 1
			local step = steps[n % 2 + 1]

			-- The unit's value reaches the plug-in (and, while it processes, Ardour).
			send ("knob 11 " .. step.raw)
			wait (1.5)

			ac:set_value (other, PBD.GroupControlDisposition.NoGroup)
			local halfway = "-"
			local ms = tonumber (delay)

			if ms >= 1000 then
				wait (ms / 2000)
				halfway = work .. "/halfway" .. n .. ".hex"
				send ("dump " .. halfway)
				wait (ms / 2000)
			elseif ms > 0 then
				wait (ms / 1000)
			end

			ac:set_value (step.value, PBD.GroupControlDisposition.NoGroup)
			wait (2)

			local dump = work .. "/round" .. n .. ".hex"
			send ("dump " .. dump)
			wait (0.5)
			result (string.format ("round %d %s %s ms: wrote %.4f raw %d, shows %.4f, dump %s halfway %s", n, way, delay, step.value, step.raw, ac:get_value (), dump, halfway))
		end
	end

	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait (1)
	Session:save_state ("", false, false, false, false, false)
end

lmt.run (rounds, function () end)
