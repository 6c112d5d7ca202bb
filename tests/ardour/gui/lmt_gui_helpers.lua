-- Helpers for the Lua chunks of the GUI tests (loaded once by lmt_gui_start).

-- The plug-in's processor on the track "Master feed", or on the track named.
function lmt_plugin (track)
	track = track or "Master feed"
	local route = Session:route_by_name (track)
	assert (not route:isnil (), "no track \"" .. track .. "\"")
	local proc = route:nth_plugin (0)
	assert (not proc:isnil (), "no plug-in on the track")
	return proc
end

-- The index of the plug-in's parameter with that name.
function lmt_parameter (name, track)
	local plugin = lmt_plugin (track):to_insert ():plugin (0)
	for i = 0, plugin:parameter_count () - 1 do
		local _, ok = plugin:nth_parameter (i, true)
		if ok and plugin:parameter_label (i) == name then return i end
	end
	error ("no parameter named " .. name)
end

-- The automation control and list of the plug-in's parameter with that name (on the track
-- named, "Master feed" by default).
function lmt_control (name, track)
	local proc = lmt_plugin (track)
	local param = lmt_parameter (name, track)
	local ac = proc:to_insert ():to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, param), false)
	assert (not ac:isnil (), "no automation control for " .. name)
	return ac, ARDOUR.LuaAPI.plugin_automation (proc, param)
end

-- The automation list of that parameter as "seconds:value" pairs.
function lmt_list (name, track)
	local _, al = lmt_control (name, track)
	local line = {}
	for ev in al:list ():events ():iter () do
		line[#line + 1] = string.format ("%.3f:%.4f", ev.when:samples () / Session:nominal_sample_rate (), ev.value)
	end
	return table.concat (line, " ")
end

lmt_modes = { Off = ARDOUR.AutoState.Off, Touch = ARDOUR.AutoState.Touch, Write = ARDOUR.AutoState.Write,
              Latch = ARDOUR.AutoState.Latch, Play = ARDOUR.AutoState.Play }

-- Puts the parameter's automation in that mode, rolls the transport and turns the unit's knob
-- at that byte of its active memory through the steps, 0.2 s apart; reports
-- "touching-before-step-<i> <bool>" before each later step, asks the unit to dump its reports
-- into <dump>.during 0.1 s after the last step, then once Ardour no longer touches the
-- parameter (at least 2 s after the last step, at most 10 s more) reports
-- "touching-after-turn", "value-after-turn", stops, and a second later reports
-- "list <seconds:value ...>" and dumps the unit into <dump>.after.
function lmt_turn_knob (mode, name, byte, steps, dump)
	local ac, al = lmt_control (name)
	ac:set_automation_state (lmt_modes[mode])
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	local i = 0

	local waited = 0

	local function finish ()
		-- A loaded machine may take longer to end the unit's gesture.
		if al:touching () and waited < 10 then
			waited = waited + 0.1
			lmt_after (0.1, finish)
			return
		end

		lmt_result ("touching-after-turn " .. tostring (al:touching ()))
		lmt_result (string.format ("value-after-turn %.4f", ac:get_value ()))
		Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
		lmt_after (1, function ()
			lmt_result ("list " .. lmt_list (name))
			lmt_unit ("dump " .. dump .. ".after")
		end)
	end

	local function step ()
		i = i + 1
		if i > 1 then
			lmt_result ("touching-before-step-" .. i .. " " .. tostring (al:touching ()))
		end
		lmt_unit ("knob " .. byte .. " " .. steps[i])
		if i < #steps then
			lmt_after (0.2, step)
		else
			lmt_after (0.1, function () lmt_unit ("dump " .. dump .. ".during") end)
			lmt_after (2, finish)
		end
	end

	lmt_after (1.5, step)
end

-- Puts the parameter's automation in that mode and rolls the transport; 1.5 s later, once the
-- transport runs, reports "rolling <bool>".
function lmt_roll_in_mode (mode, name)
	local ac = lmt_control (name)
	ac:set_automation_state (lmt_modes[mode])
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	lmt_after (1.5, function () lmt_result ("rolling " .. tostring (Session:transport_rolling ())) end)
end

-- Samples the parameter every tenth of a second for that many seconds, as Ardour sees it, and
-- then reports "watch <sample> ...", each sample "T:<value>" while a touch is open and
-- "-:<value>" while none is. On another track than "Master feed", and under another key than
-- "watch", when they are given.
function lmt_watch (name, seconds, track, key)
	local ac, al = lmt_control (name, track)
	local samples = {}
	local count = math.max (1, math.floor (seconds * 10 + 0.5))
	local function sample ()
		samples[#samples + 1] = string.format ("%s:%.4f", al:touching () and "T" or "-", ac:get_value ())
		if #samples < count then
			lmt_after (0.1, sample)
		else
			lmt_result ((key or "watch") .. " " .. table.concat (samples, " "))
		end
	end
	sample ()
end

-- Stops the transport and a second later reports "list <seconds:value ...>" of the parameter.
function lmt_stop_and_list (name)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	lmt_after (1, function () lmt_result ("list " .. lmt_list (name)) end)
end

-- Puts the parameter's automation in Play and rolls the transport from that many seconds in;
-- 0.5 s later, once the transport runs, reports "rolling <bool>".
function lmt_play_from (name, seconds)
	local ac = lmt_control (name)
	ac:set_automation_state (ARDOUR.AutoState.Play)
	Session:request_locate (math.floor (seconds * Session:nominal_sample_rate ()), false,
	                        ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
	lmt_after (0.5, function () lmt_result ("rolling " .. tostring (Session:transport_rolling ())) end)
end

-- Sets the parameter to that value and, half a second later, saves Ardour's preset with that
-- label; reports "uri <the preset's uri>" and "saved <the value Ardour shows>".
function lmt_save_preset (label, name, value)
	local ac = lmt_control (name)
	ac:set_value (value, PBD.GroupControlDisposition.NoGroup)
	lmt_after (0.5, function ()
		local record = lmt_plugin ():to_insert ():plugin (0):save_preset (label)
		lmt_result ("uri " .. tostring (record.uri))
		lmt_result (string.format ("saved %.4f", ac:get_value ()))
	end)
end

-- Sets the parameter to another value, then chooses the preset with that label as the plug-in
-- window's preset list does (Plugin:load_preset, on this GUI thread); reports
-- "<key>-before <value>", "<key>-returned <bool>" once the choice returned and, a second
-- later, "<key>-after <the value Ardour shows>".
function lmt_choose_preset (label, name, other, key)
	local ac = lmt_control (name)
	ac:set_value (other, PBD.GroupControlDisposition.NoGroup)
	lmt_after (0.5, function ()
		lmt_result (string.format ("%s-before %.4f", key, ac:get_value ()))
		local plugin = lmt_plugin ():to_insert ():plugin (0)
		local preset = plugin:preset_by_label (label)
		assert (preset, "no preset " .. label)
		local ok = plugin:load_preset (preset)
		lmt_result (key .. "-returned " .. tostring (ok))
		lmt_after (1, function ()
			lmt_result (string.format ("%s-after %.4f", key, ac:get_value ()))
			-- A snapshot of the session (not switched to) records whether Ardour counts a
			-- value as changed since the preset.
			Session:save_state (key, false, false, false, false, false)
			lmt_result (key .. "-snapshot saved")
		end)
	end)
end
