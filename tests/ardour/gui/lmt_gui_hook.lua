-- Installed into GUI Ardour as an action hook (see ardour_gui.sh): every tenth of a second, on
-- Ardour's GUI thread, it runs the Lua chunks a test appends to the commands file, one line
-- each, in order. Ardour gives hooks no coroutines, so a chunk that has to wait leaves the
-- rest to a function run later, without blocking the GUI:
--   lmt_after (seconds, fn)  runs fn that much later (in ticks of a tenth of a second)
--   lmt_result (line)        appends "RESULT <line>" to the results file
--   lmt_unit (command)       writes a line to the stand-in unit's control FIFO
-- Once a chunk and everything it left for later have run, "RESULT done <n>" follows (n counts
-- the chunks from 1), or "RESULT error <n> <message>" when one of them failed.

-- The hook's arguments name the files (hooks have no access to the environment).
local args = ...
local commands = args["commands"]
local results = args["results"]
local fifo = args["fifo"]
local offset = 0
local pending = ""
local queue = {}
local current = nil     -- { n = chunk number, later = { { ticks left, fn } ... } }
local numRun = 0

function lmt_result (line)
	local f = io.open (results, "a")
	if f then
		f:write ("RESULT " .. line .. "\n")
		f:close ()
	end
end

function lmt_after (seconds, fn)
	assert (current, "lmt_after outside a chunk")
	table.insert (current.later, { math.max (1, math.floor (seconds * 10 + 0.5)), fn })
end

function lmt_unit (command)
	local f = assert (io.open (fifo, "w"))
	f:write (command .. "\n")
	f:close ()
end

local function readCommands ()
	local f = commands and io.open (commands, "r")
	if not f then return end
	f:seek ("set", offset)
	local text = f:read ("a") or ""
	offset = f:seek ()
	f:close ()
	pending = pending .. text
	for line in string.gmatch (pending, "([^\n]*)\n") do
		if line ~= "" then queue[#queue + 1] = line end
	end
	pending = string.match (pending, "[^\n]*$") or ""
end

local function run (fn)
	local ok, err = pcall (fn)
	if not ok then
		lmt_result ("error " .. current.n .. " " .. tostring (err))
		current = nil
	end
end

local function finishIfDone ()
	if current and #current.later == 0 then
		lmt_result ("done " .. current.n)
		current = nil
	end
end

local function startNext ()
	if current or #queue == 0 then return end
	local line = table.remove (queue, 1)
	numRun = numRun + 1
	current = { n = numRun, later = {} }
	local chunk, err = load (line, "command " .. numRun)
	if not chunk then
		lmt_result ("error " .. current.n .. " " .. tostring (err))
		current = nil
		return
	end
	run (chunk)
	finishIfDone ()
end

local function runDue ()
	if not current then return end
	local due = {}
	for i = #current.later, 1, -1 do
		local entry = current.later[i]
		entry[1] = entry[1] - 1
		if entry[1] <= 0 then
			table.insert (due, 1, entry[2])
			table.remove (current.later, i)
		end
	end
	for _, fn in ipairs (due) do
		if current then run (fn) end
	end
	finishIfDone ()
end

return function (signal, ref, ...)
	readCommands ()
	runDue ()
	startNext ()
end
